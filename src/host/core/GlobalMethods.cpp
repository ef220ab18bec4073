#include "core/GlobalMethods.h"

#include "core/DataFolder.h"

#include <atomic>

namespace {
std::atomic<qint64> lastKeydate{0};
}

qint64 GlobalMethods::keydate()
{
    const qint64 fromClock = getKeydateFromDate(QDateTime::currentDateTime());
    qint64 last = lastKeydate.load();
    qint64 next;
    do {
        next = fromClock > last ? fromClock : last + 1;
    } while (!lastKeydate.compare_exchange_weak(last, next));
    return next;
}

qint64 GlobalMethods::getKeydateFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return 0;
    const QDate d = date.date();
    const QTime t = date.time();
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
