#pragma once

#include <QDateTime>

#include <functional>

// `time` on `day` for a document made up for a shop day that ends by `dayEnd` (the demo's sales, a
// generated shop's): on the day of `now`, before that end, the whole day's times are drawn together in
// proportion into the part of the day already past (a minute short of `now`, or half of what has passed
// of the day in its first two minutes), so that none lies ahead of the clock and their order holds; on any
// other day, or after the end, `time` as it is. Two times may still meet on one millisecond just after
// midnight: a made-up document takes its key from `madeUpKey`.
QDateTime madeUpMomentOfDay(const QDate& day, const QTime& time, const QDateTime& now,
                            const QTime& dayEnd = QTime(21, 0));

// The key of a made-up record dated `when`: its own moment's key, or the next one `taken` does not hold.
qint64 madeUpKey(const QDateTime& when, const std::function<bool(qint64)>& taken);
