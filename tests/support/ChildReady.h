#pragma once

#include <QDeadlineTimer>
#include <QProcess>

// Waits until a child test program (the application driven in a process of its own) prints its "ready"
// line, after the test framework's own lines; false when it ended or `timeoutMs` passed first.
inline bool waitForChildReady(QProcess& child, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && child.state() == QProcess::Running) {
        if (!child.canReadLine()) {
            child.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            continue;
        }
        if (child.readLine().startsWith("ready"))
            return true;
    }
    return false;
}
