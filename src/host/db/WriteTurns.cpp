#include "db/WriteTurns.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <limits>

#include <sqlite3.h>

namespace {

thread_local bool t_background = false;

qint64 steadyMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// When a writer that is not background work last found the lock taken.
std::atomic<qint64> lastForegroundWait{std::numeric_limits<qint64>::min() / 2};

// A writer whose tries stopped this long ago has the lock (or gave up).
constexpr qint64 QuietMillis = 15;
// A writer that tried this recently still waits (it tries every millisecond, late by a busy machine's slice).
constexpr qint64 WaitingMillis = 4;

int onBusy(void* data, int count)
{
    auto* waiting = static_cast<QElapsedTimer*>(data);
    if (count == 0)
        waiting->start();
    if (waiting->elapsed() >= WriteTurns::WaitMillis)
        return 0;
    if (!t_background)
        lastForegroundWait.store(steadyMillis(), std::memory_order_relaxed);
    // Short steps: a background transaction ends within tens of milliseconds, and the lock goes to whoever
    // asks first after it.
    sqlite3_sleep(t_background ? 5 : 1);
    return 1;
}

} // namespace

void WriteTurns::install(sqlite3* connection, QElapsedTimer* waiting)
{
    sqlite3_busy_handler(connection, onBusy, waiting);
}

WriteTurns::Background::Background()
    : m_was(t_background)
{
    t_background = true;
}

WriteTurns::Background::~Background()
{
    t_background = m_was;
}

bool WriteTurns::isBackground()
{
    return t_background;
}

bool WriteTurns::othersWaiting()
{
    // A waiting writer tries every millisecond: a try within the last few means it still waits.
    return steadyMillis() - lastForegroundWait.load(std::memory_order_relaxed) < WaitingMillis;
}

void WriteTurns::letOthersWrite()
{
    if (!t_background)
        return;
    const qint64 start = steadyMillis();
    for (;;) {
        const qint64 now = steadyMillis();
        if (now - lastForegroundWait.load(std::memory_order_relaxed) >= QuietMillis || now - start >= YieldMillis)
            return;
        QThread::msleep(2);
    }
}
