#include "app/AppDelegate.h"
#include "retail/shell/ui/RetailModule.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    registerRetailModule();
    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 1;
    return app.exec();
}
