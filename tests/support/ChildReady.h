#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>

// Waits for a line of a child test program (the application driven in a process of its own) that starts
// with `prefix`, past the test framework's own lines; the line, or empty when the child ended or `timeoutMs`
// passed first.
inline QByteArray waitForChildLine(QProcess& child, const QByteArray& prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!child.canReadLine()) {
            if (child.state() != QProcess::Running)
                return QByteArray();
            child.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            continue;
        }
        const QByteArray line = child.readLine().trimmed();
        if (line.startsWith(prefix))
            return line;
    }
    return QByteArray();
}

// Waits until the child prints its "ready" line.
inline bool waitForChildReady(QProcess& child, int timeoutMs)
{
    return !waitForChildLine(child, "ready", timeoutMs).isEmpty();
}
