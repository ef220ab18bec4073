#pragma once

#include "core/DateTimeMethods.h"

#include <QDateTime>

// A moment as the database gives it back: its wall-clock text read as the application reads every stored
// date (in an hour an autumn change repeats, its first pass). A test compares a date read back with the one
// it wrote, or with the clock, through this, as the application would.
inline QDateTime asStored(const QDateTime& moment)
{
    return DateTimeMethods::dateFromDbText(DateTimeMethods::getDateTimeStringFromDate(moment));
}
