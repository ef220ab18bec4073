#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// General utilities of the host.
class GlobalMethods {
public:
    // A new record key (`map`): the local date and time as the decimal number yyyyMMddHHmmsszzz.
    // Strictly increasing within the process, across threads too: when the clock gives no later value
    // than the last key (two calls in one millisecond, the clock set back), the key is the last one + 1.
    static qint64 keydate();
    // Keys never go back across restarts either: the start raises the floor to the largest key stored,
    // so the next key is above it even when the clock was set back. Never lowers the floor.
    static void raiseKeydateFloor(qint64 largestStoredKey);
    // The device's clock: what documents, their rows and the working date are stamped with, and what the
    // clock check compares with the newest document. The system clock unless another is set (tests shift it).
    static QDateTime now();
    static void setClock(std::function<QDateTime()> clock);
    // The clock keys are read from (the device's clock when none is set); tests set another.
    static void setKeydateClock(std::function<QDateTime()> clock);
    static std::function<QDateTime()>& keydateClock();
    // The key number of a date and time, without the uniqueness rule; 0 for an invalid date.
    static qint64 getKeydateFromDate(const QDateTime& date);
    // The device's Library folder (property lists such as the terminal and printer lists).
    static QString getApplicationLibraryPath();
};
