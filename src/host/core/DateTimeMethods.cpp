#include "core/DateTimeMethods.h"
#include "core/MadeUpMoments.h"

#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"

#include <QTimeZone>

#include <algorithm>

namespace {

QDateTime inSpecOf(const QDateTime& like, const QDate& day, bool end)
{
    if (like.timeSpec() == Qt::TimeZone)
        return end ? day.endOfDay(like.timeZone()) : day.startOfDay(like.timeZone());
    const int offset = like.timeSpec() == Qt::OffsetFromUTC ? like.offsetFromUtc() : 0;
    return end ? day.endOfDay(like.timeSpec(), offset) : day.startOfDay(like.timeSpec(), offset);
}

} // namespace

QString DateTimeMethods::getDisplayDateStringFromDate(const QDateTime& date)
{
    return GlobalFormatters::displayDateFormatter().stringFromDate(date);
}

QString DateTimeMethods::getDisplayDateTimeStringFromDate(const QDateTime& date)
{
    return GlobalFormatters::displayDateTimeFormatter().stringFromDate(date);
}

QString DateTimeMethods::getDisplayDateMonthStringFromDate(const QDateTime& date)
{
    DateFormatter f = GlobalFormatters::dumyDisplayDateFormatter();
    f.setDateFormat(QStringLiteral("dd MMM yyyy"));
    return f.stringFromDate(date);
}

QString DateTimeMethods::getDateTimeStringFromDate(const QDateTime& date)
{
    return GlobalFormatters::dbDateTimeFormatter().stringFromDate(date);
}

namespace {

// Digits at [from, from + count) of `s`, or -1.
int digitsAt(QStringView s, qsizetype from, int count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The stored forms read by position: a document's load reads a dozen dates, a list two per row, and the
// format parser cost more than the rest of a row.
QDateTime storedFormByPosition(QStringView s)
{
    const qsizetype n = s.size();
    if ((n != 16 && n != 19 && n != 23) || s[4] != u'-' || s[7] != u'-' || (s[10] != u' ' && s[10] != u'T')
        || s[13] != u':' || (n >= 19 && s[16] != u':') || (n == 23 && s[19] != u'.'))
        return QDateTime();
    const int year = digitsAt(s, 0, 4), month = digitsAt(s, 5, 2), day = digitsAt(s, 8, 2);
    const int hour = digitsAt(s, 11, 2), minute = digitsAt(s, 14, 2);
    const int second = n >= 19 ? digitsAt(s, 17, 2) : 0, msec = n == 23 ? digitsAt(s, 20, 3) : 0;
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || msec < 0)
        return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

QDateTime DateTimeMethods::dateFromDbText(const QString& text)
{
    const QString s = text.trimmed();
    const QDateTime quick = storedFormByPosition(s);
    if (quick.isValid())
        return quick;
    for (const QString& f : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                             QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
        const QDateTime d = QDateTime::fromString(s, f);
        if (d.isValid())
            return d;
    }
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.startOfDay() : QDateTime();
}

int DateTimeMethods::getDayDiffFromToDate(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    return static_cast<int>(from.date().daysTo(to.date()));
}

QList<QDateTime> DateTimeMethods::getDatesArrayFromDateToDate(const QDateTime& from, const QDateTime& to)
{
    QList<QDateTime> days;
    if (!from.isValid() || !to.isValid())
        return days;
    for (QDate d = from.date(); d <= to.date(); d = d.addDays(1))
        days.append(inSpecOf(from, d, false));
    return days;
}

QDateTime DateTimeMethods::getDateStart(const QDateTime& date)
{
    return date.isValid() ? inSpecOf(date, date.date(), false) : QDateTime();
}

QDateTime DateTimeMethods::getDateEnd(const QDateTime& date)
{
    return date.isValid() ? inSpecOf(date, date.date(), true) : QDateTime();
}

QDateTime DateTimeMethods::convertDateToGMTDate(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime local = date.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime DateTimeMethods::convertDateFromGMTDate(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime utc = date.toUTC();
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

QDateTime DateTimeMethods::getDateStartForGMTDate(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().date().startOfDay(Qt::UTC) : QDateTime();
}

QDateTime DateTimeMethods::getDateEndForGMTDate(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().date().endOfDay(Qt::UTC) : QDateTime();
}

QDateTime madeUpMomentOfDay(const QDate& day, const QTime& time, const QDateTime& now, const QTime& dayEnd)
{
    const QDateTime as(day, time);
    if (!now.isValid() || day != now.date() || !dayEnd.isValid() || now.time() >= dayEnd)
        return as;
    const qint64 end = std::max(1, dayEnd.msecsSinceStartOfDay());
    // A minute short of the clock, or half the day so far in its first two minutes: the day's times keep
    // a window of their own at any minute after midnight instead of all falling on 00:00:00.000.
    const qint64 sinceMidnight = now.time().msecsSinceStartOfDay();
    const qint64 past = sinceMidnight - std::min<qint64>(60 * 1000, sinceMidnight / 2);
    const qint64 at = std::min<qint64>(time.msecsSinceStartOfDay(), end);
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(at * past / end)));
}

qint64 madeUpKey(const QDateTime& when, const std::function<bool(qint64)>& taken)
{
    qint64 key = GlobalMethods::getKeydateFromDate(when);
    while (taken(key))
        ++key;
    return key;
}
