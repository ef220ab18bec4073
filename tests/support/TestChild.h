#pragma once

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

// The environment a test's child program starts with: this process's, without the test framework's sharding,
// so that a child started from one shard of a run still runs the test it is started for.
inline QProcessEnvironment testChildEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    return env;
}

// Sends `signal` to the running child; false when it is not running. Its process id is 0 then, and a signal
// to 0 reaches this whole process group: the test run and whatever started it.
inline bool signalTestChild(const QProcess& child, int signal)
{
    const qint64 pid = child.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}
