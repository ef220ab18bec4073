#include "app/AppDelegate.h"
#include "app/QuitSignals.h"
#include "concurrent/BackgroundWork.h"
#include "retail/shell/ui/RetailModule.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    registerRetailModule();
    AppDelegate delegate;
    // A shutdown (SIGTERM), Ctrl-C and a closed terminal end the application as closing its window does;
    // during the start, once the step under way has ended (then the process ends as a quit does).
    if (!delegate.launchWithQuitSignals())
        return QuitSignals::received() ? 0 : 1;
    const int code = app.exec();
    // Background work (a list's loads, an e-mail) was cancelled by the quit; it ends before the database
    // connections and Qt go away.
    BackgroundWork::waitForAll(15000);
    return code;
}
