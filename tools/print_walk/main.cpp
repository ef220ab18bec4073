// tameio_print_walk: a developer's walk through a finished document's print jobs, on a demo device of its
// own (a temporary folder), with the demo peers of `./tameio print-walk` answering on their demo ports.
#include "PrintWalkDevice.h"
#include "PrintWalkSale.h"
#include "PrintWalkViewController.h"

#include "app/AppDelegate.h"
#include "app/GlobalsDelegateObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/ui/RetailModule.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// Ctrl-C or a stop by process id ends the event loop, so the walk's temporary device is removed.
void quitOnTerminationSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    std::signal(SIGINT, forwardSignal);
    std::signal(SIGTERM, forwardSignal);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    quitOnTerminationSignals(app);
    registerRetailModule();
    GlobalsRetail globals;
    GlobalsDelegateObject::installGlobalsDelegate(&globals);

    QTemporaryDir folder;
    Error error;
    const auto recipe = PrintWalkRecipe::fromPacketFileWithError(AppDelegate::DemoPacketPath, &error);
    if (!folder.isValid() || !recipe || !PrintWalkDevice::prepareInFolderWithError(folder.path(), &error)) {
        std::fprintf(stderr, "tameio_print_walk: %s %s\n", qPrintable(error.errorMessage()), qPrintable(error.detail()));
        return 1;
    }
    std::fprintf(stderr, "tameio_print_walk: demo device in %s; the demo printer and print server file into %s\n",
                 qPrintable(folder.path()), qPrintable(PrintWalkDevice::demoPrintFolder()));

    auto* walk = newFromXib<PrintWalkViewController>(*recipe);
    walk->setWindowTitle(QStringLiteral("Tameio print walk"));
    walk->resize(1024, 768);
    TopContainerViewController::setMainWindow(walk);
    walk->show();
    const int code = app.exec();
    delete walk;
    GlobalsDelegateObject::installGlobalsDelegate(nullptr);
    return code;
}
