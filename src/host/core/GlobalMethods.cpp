/*
 * Gives out record keys built from the clock's digits and holds the clocks they are read from. One
 * atomic holds the last key given; `keydate` moves it forward and `raiseKeydateFloor` lifts it,
 * both without a lock. Keys come from the key clock if set, else from `now`, which itself prefers
 * a set device clock to the system's.
 */
#include "core/GlobalMethods.h"

#include "core/DataFolder.h"

#include <atomic>

namespace {
std::atomic<qint64> lastKeydate{0};
}

qint64 GlobalMethods::keydate()
{
    const qint64 fromClock = getKeydateFromDate(keydateClock() ? keydateClock()() : now());
    qint64 last = lastKeydate.load();
    qint64 next;
    do {
        // With the last key ending in 59999 and a clock no further on, the next ends in 60000,
        // which is no real time: a key is ordered and unique, but need not read back as a date. A
        // failed exchange reloads `last`, so `next` is worked out again against the other thread's
        // key.
        next = fromClock > last ? fromClock : last + 1;
    } while (!lastKeydate.compare_exchange_weak(last, next));
    return next;
}

namespace {
std::function<QDateTime()>& deviceClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime GlobalMethods::now()
{
    return deviceClock() ? deviceClock()() : QDateTime::currentDateTime();
}

void GlobalMethods::setClock(std::function<QDateTime()> clock)
{
    deviceClock() = std::move(clock);
}

std::function<QDateTime()>& GlobalMethods::keydateClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

void GlobalMethods::setKeydateClock(std::function<QDateTime()> clock)
{
    keydateClock() = std::move(clock);
}

void GlobalMethods::raiseKeydateFloor(qint64 largestStoredKey)
{
    qint64 last = lastKeydate.load();
    // Stops as soon as another thread has put the floor at or above the stored key.
    while (largestStoredKey > last && !lastKeydate.compare_exchange_weak(last, largestStoredKey)) {
    }
}

qint64 GlobalMethods::getKeydateFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return 0;
    const QDate d = date.date();
    const QTime t = date.time();
    // Each factor makes room for the next field's digits: 2024-12-14 09:05:03.120 gives
    // 20241214090503120.
    qint64 key = d.year();
    key = key * 100 + d.month();
    key = key * 100 + d.day();
    key = key * 100 + t.hour();
    key = key * 100 + t.minute();
    key = key * 100 + t.second();
    key = key * 1000 + t.msec();
    return key;
}

QString GlobalMethods::getApplicationLibraryPath()
{
    return DataFolder::libraryFolder();
}
