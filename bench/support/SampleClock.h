#pragma once

// The clock of an interleaved sample: the time the sample took less the time its thread spent runnable but
// waiting for a CPU (the scheduler's run delay, /proc/thread-self/schedstat's second field). On a busy machine
// that wait is the load's, not the path's, and falls on one side of a pair and not the other: a screen's samples
// swung 2-3x from it alone. Time spent waiting on anything else (the disk, a lock, another
// thread's answer) stays in the sample, and so does every bit of the path's own work: a path doing twice the
// work still takes twice as long. Where the kernel keeps no such figure, the wall time.

#include <QElapsedTimer>

#include <cstdio>

class SampleClock {
public:
    SampleClock() { restart(); }

    void restart()
    {
        m_delayNs = runDelayNs();
        m_wall.start();
    }

    double seconds() const
    {
        const qint64 wall = m_wall.nsecsElapsed();
        const qint64 waited = runDelayNs() - m_delayNs;
        // The two are read apart; a wait counted past the wall time would make the sample negative (a failure).
        return double(waited > 0 && waited < wall ? wall - waited : wall) / 1e9;
    }

    // This thread's run delay so far, in nanoseconds; 0 where the kernel does not say.
    static qint64 runDelayNs()
    {
        FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
        if (!f)
            return 0;
        unsigned long long onCpu = 0, waiting = 0;
        const bool read = std::fscanf(f, "%llu %llu", &onCpu, &waiting) == 2;
        std::fclose(f);
        return read ? qint64(waiting) : 0;
    }

private:
    QElapsedTimer m_wall;
    qint64 m_delayNs = 0;
};
