#include "CoreTestApplication.h"

#include "retail/checkout/ui/CardChargesModule.h"

#include <QCoreApplication>

QCoreApplication* CoreTestApplication::ensure()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return app;
    static int argc = 1;
    static char name[] = "tameio_tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QCoreApplication(argc, argv);
    // What the application's module registration plugs in, for the programs that ring up sales without it.
    CardChargesModule::install();
    return app;
}
