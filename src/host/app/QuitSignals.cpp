/*
 * Carries a termination signal from the handler to the application's thread: the handler sets a
 * flag and writes one byte to a pipe, and a notifier on the pipe's read end calls the callback
 * from the event loop.
 */
#include "app/QuitSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

int quitSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t quitSignalReceived = 0;

extern "C" void writeQuitSignal(int signal)
{
    // Only what is safe in a handler: the number goes down the pipe, errno is left as it was.
    const int saved = errno;
    // Set before the write, so `received` answers true even when the write fails.
    quitSignalReceived = 1;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(quitSignalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

bool QuitSignals::install(std::function<void(int signal)> quit)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Non-blocking at both ends: a full pipe cannot hang the handler, and the read loop below
    // stops once the pipe is empty.
    if (quitSignalPipe[0] < 0 && ::pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "signals cannot end the application as a quit: no pipe:" << qt_error_string(errno);
        return false;
    }
    auto* notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [quit = std::move(quit)] {
        unsigned char number = 0;
        while (::read(quitSignalPipe[0], &number, 1) == 1) {
            qInfo().noquote() << "signal" << int(number) << "received: the application ends as a closed window does";
            if (quit)
                quit(int(number));
        }
    });
    // The handlers go in last, when the pipe they write to exists and has its reader.
    struct sigaction action = {};
    action.sa_handler = writeQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
}

// Stays true once set: nothing here clears the flag.
bool QuitSignals::received()
{
    return quitSignalReceived != 0;
}
