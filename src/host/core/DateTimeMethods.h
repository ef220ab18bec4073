#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Date texts and day arithmetic. Days are calendar days of each date's own wall clock; an invalid date
// gives an empty text, an invalid date or 0 days.
//
// "GMT dates": `convertDateToGMTDate` keeps the wall-clock date and time but marks them UTC, so day starts,
// day ends and day differences taken on them cannot be shifted by a daylight-saving change; the database
// text of such a date is still the local wall-clock text. `convertDateFromGMTDate` turns one back.
class DateTimeMethods {
public:
    static QString getDisplayDateStringFromDate(const QDateTime& date);      // "14/12/2024"
    static QString getDisplayDateTimeStringFromDate(const QDateTime& date);  // "14/12/2024 09:05"
    // Day, short month name of the selected language and year: "14 Δεκ 2024" / "14 Dec 2024".
    static QString getDisplayDateMonthStringFromDate(const QDateTime& date);
    // The database's date-time text, "2024-12-14 09:05:03.120".
    static QString getDateTimeStringFromDate(const QDateTime& date);
    // A stored date-time read back as local time: "yyyy-MM-dd HH:mm:ss.zzz", older rows without the
    // milliseconds or seconds, a 'T' for the space; a text that only starts with a date gives its day's
    // start; anything else an invalid date.
    static QDateTime dateFromDbText(const QString& text);
    // The moment a wall-clock date and time of this device stands for, the same in every process and pass:
    // in the hour a clock change repeats, its first pass (a stored time never reads as later than it was
    // written, so nothing written in the second pass reads as ahead of the clock); in the hour the spring
    // change skips, as far past the hour's start as the time says (03:30 is 04:30); invalid for an invalid
    // date or time.
    static QDateTime localMoment(const QDate& date, const QTime& time);

    // Whole calendar days from `from` to `to`: 1 from 23:59 to 00:01 of the next day, negative backwards.
    static int getDayDiffFromToDate(const QDateTime& from, const QDateTime& to);
    // The start of every day from `from`'s day to `to`'s day, both included, oldest first; empty when
    // `to` lies on an earlier day.
    static QList<QDateTime> getDatesArrayFromDateToDate(const QDateTime& from, const QDateTime& to);

    // 00:00:00.000 and 23:59:59.999 of the date's day, in its own time spec.
    static QDateTime getDateStart(const QDateTime& date);
    static QDateTime getDateEnd(const QDateTime& date);

    static QDateTime convertDateToGMTDate(const QDateTime& date);
    static QDateTime convertDateFromGMTDate(const QDateTime& date);
    static QDateTime getDateStartForGMTDate(const QDateTime& date);
    static QDateTime getDateEndForGMTDate(const QDateTime& date);
};
