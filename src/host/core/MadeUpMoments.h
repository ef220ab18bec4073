#pragma once

#include <QDateTime>

// `time` on `day` for a document made up for a shop day that ends by `dayEnd` (the demo's sales, a
// generated shop's): on the day of `now`, before that end, the whole day's times are drawn together in
// proportion into the part of the day already past (a minute short of `now`), so that none lies ahead of
// the clock and their order holds; on any other day, or after the end, `time` as it is.
QDateTime madeUpMomentOfDay(const QDate& day, const QTime& time, const QDateTime& now,
                            const QTime& dayEnd = QTime(21, 0));
