#pragma once

#include <QDateTime>

#include <utility>

// Where a record stands among records as they happened: `stored` its date as read back
// (DateTimeMethods::dateFromDbText) and `key` the key its device gave it (GlobalMethods::keydate, which only
// grows, across any clock change). A date in an hour an autumn change repeats does not say its pass: the
// records of that hour stand together at its start, in the order of their keys; any other stands at its date
// alone (0 for its key: records of one moment keep the order they came in). Compared as a pair (later first:
// `>`).
std::pair<QDateTime, qint64> recordOrder(const QDateTime& stored, qint64 key);
