#include "app/AppDelegate.h"
#include "retail/shell/ui/RetailModule.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    registerRetailModule();
    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 1;
    const int code = app.exec();
    // Background work (a list's loads, an e-mail) ends before the database connections and Qt go away.
    QThreadPool::globalInstance()->waitForDone(15000);
    return code;
}
