#pragma once

#include <QDateTime>

// The moment of a record of this device, `stored` its date as read back (DateTimeMethods::dateFromDbText:
// the first pass of a repeated hour) and `key` the key the device gave it (GlobalMethods::keydate: its
// wall-clock time, never below a key given before). In a repeated hour a key more than a second beyond the
// stored time was given after that time had passed once: the record is of the second pass. Anything else is
// `stored` itself. For lists that order records as they happened.
QDateTime keyedMoment(const QDateTime& stored, qint64 key);
