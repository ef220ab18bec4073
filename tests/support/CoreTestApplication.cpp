#include "CoreTestApplication.h"

#include <QCoreApplication>

QCoreApplication* CoreTestApplication::ensure()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return app;
    static int argc = 1;
    static char name[] = "tameio_tests";
    static char* argv[] = {name, nullptr};
    return new QCoreApplication(argc, argv);
}
