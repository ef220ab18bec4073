#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Processes events until `done` holds or `ms` have passed; answers whether it holds.
inline bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
