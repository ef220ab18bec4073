#pragma once

#include <QDateTime>
#include <QString>

// General utilities of the host.
class GlobalMethods {
public:
    // A new record key (`map`): the local date and time as the decimal number yyyyMMddHHmmsszzz.
    // Strictly increasing within the process, across threads too: when the clock gives no later value
    // than the last key (two calls in one millisecond, the clock set back), the key is the last one + 1.
    static qint64 keydate();
    // The key number of a date and time, without the uniqueness rule; 0 for an invalid date.
    static qint64 getKeydateFromDate(const QDateTime& date);
    // The device's Library folder (property lists such as the terminal and printer lists).
    static QString getApplicationLibraryPath();
};
