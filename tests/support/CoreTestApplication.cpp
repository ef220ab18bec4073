#include "CoreTestApplication.h"

#include "retail/checkout/CardChargesBooking.h"
#if TAMEIO_TEST_SCREENS
#include "retail/checkout/ui/CardChargesModule.h"
#endif

#include <QCoreApplication>

// Compiled into each program (tests/CMakeLists.txt): a program of the records and rules alone plugs in what
// they hold; one with the screens plugs in what the application's module registration does.
QCoreApplication* CoreTestApplication::ensure()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return app;
    static int argc = 1;
    static char name[] = "tameio_tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QCoreApplication(argc, argv);
    // What the application's module registration plugs in, for the programs that ring up sales without it.
    CardChargesBooking::install();
#if TAMEIO_TEST_SCREENS
    CardChargesModule::install();
#endif
    return app;
}
