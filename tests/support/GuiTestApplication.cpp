/*
 * Makes the test program's one QApplication on demand and drains its event queue. The environment
 * is filled in before the application is constructed, because Qt picks its platform plugin there;
 * values already set win.
 */
#include "GuiTestApplication.h"

#include "retail/checkout/ui/CardChargesModule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>

QApplication* GuiTestApplication::ensure()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TAMEIO_DATA_DIR")) {
        static QTemporaryDir dataDir;
        qputenv("TAMEIO_DATA_DIR", dataDir.path().toUtf8());
    }
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "tameio_tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    // What the application's module registration plugs in, for the programs that ring up sales without it.
    CardChargesModule::install();
    return app;
}

void GuiTestApplication::processEvents()
{
    for (int i = 0; i < 3; ++i) {
        // processEvents alone may leave deferred deletions queued, so they are sent explicitly;
        // the rounds repeat because a handler can queue more.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
