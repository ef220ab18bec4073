#include "core/DateTimeMethods.h"
#include "core/MadeUpMoments.h"
#include "core/RecordOrder.h"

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
    return DateTimeMethods::localMoment(QDate(year, month, day), QTime(hour, minute, second, msec));
}

// The seconds the clock is set back by on `day` (0 on a day without such a change). A list reads many
// times of one day, each thread keeps the last day's answer.
int secondsRepeatedOn(const QDate& day)
{
    thread_local QDate lastDay;
    thread_local QByteArray lastZone;
    thread_local int lastRepeated = 0;
    const QByteArray zone = qgetenv("TZ");
    if (day != lastDay || zone != lastZone) {
        lastRepeated = std::max(0, day.startOfDay().offsetFromUtc() - day.endOfDay().offsetFromUtc());
        lastDay = day;
        lastZone = zone;
    }
    return lastRepeated;
}

} // namespace

QDateTime DateTimeMethods::localMoment(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QDateTime moment(date, time);
    if (!moment.isValid()) {
        // Skipped by the spring change.
        const QDateTime past = date.startOfDay().addMSecs(time.msecsSinceStartOfDay());
        return past.date() == date ? past : QDateTime();
    }
    if (const int repeated = secondsRepeatedOn(date)) {
        const QDateTime firstPass = moment.addSecs(-repeated);
        if (firstPass.date() == date && firstPass.time() == time)
            return firstPass;
    }
    return moment;
}

std::pair<QDateTime, qint64> recordOrder(const QDateTime& stored, qint64 key)
{
    if (!stored.isValid())
        return {stored, 0};
    const int repeated = secondsRepeatedOn(stored.date());
    if (repeated == 0)
        return {stored, 0};
    const QDateTime secondPass = stored.addSecs(repeated);
    if (secondPass.date() != stored.date() || secondPass.time() != stored.time())
        return {stored, 0};
    // The hour's start: the change lies between the first and the second pass of this wall-clock time. Found
    // once per day and zone on each thread.
    thread_local QDate lastDay;
    thread_local QByteArray lastZone;
    thread_local QDateTime lastStart;
    const QByteArray zone = qgetenv("TZ");
    if (stored.date() != lastDay || zone != lastZone) {
        qint64 before = stored.toMSecsSinceEpoch();
        qint64 after = secondPass.toMSecsSinceEpoch();
        const int firstOffset = stored.offsetFromUtc();
        while (after - before > 1) {
            const qint64 middle = before + (after - before) / 2;
            if (QDateTime::fromMSecsSinceEpoch(middle).offsetFromUtc() == firstOffset)
                before = middle;
            else
                after = middle;
        }
        lastDay = stored.date();
        lastZone = zone;
        lastStart = QDateTime::fromMSecsSinceEpoch(after - qint64(repeated) * 1000);
    }
    return {lastStart, key};
}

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
            return localMoment(d.date(), d.time());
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
    const QDateTime as = DateTimeMethods::localMoment(day, time);
    const QDateTime local = now.toLocalTime();
    if (!local.isValid() || day != local.date() || !dayEnd.isValid() || local.time() >= dayEnd)
        return as;
    const qint64 end = std::max(1, dayEnd.msecsSinceStartOfDay());
    // No time may land in an hour the spring change skips: drawn in the clock's own milliseconds since
    // midnight. On the day an hour repeats, drawn on the wall clock and read as the stored text reads back
    // (a repeated hour's first pass), so that stored texts sort as their moments and none reads as ahead.
    const QDateTime midnight = day.startOfDay();
    const bool repeats = secondsRepeatedOn(day) > 0;
    const qint64 sinceMidnight =
        repeats ? local.time().msecsSinceStartOfDay() : std::max<qint64>(0, midnight.msecsTo(local));
    // A minute short of the clock, or half the day so far in its first two minutes: the day's times keep
    // a window of their own at any minute after midnight instead of all falling on 00:00:00.000.
    const qint64 past = sinceMidnight - std::min<qint64>(60 * 1000, sinceMidnight / 2);
    const qint64 drawn = std::min<qint64>(time.msecsSinceStartOfDay(), end) * past / end;
    return repeats ? DateTimeMethods::localMoment(day, QTime::fromMSecsSinceStartOfDay(int(drawn)))
                   : midnight.addMSecs(drawn);
}

qint64 madeUpKey(const QDateTime& when, const std::function<bool(qint64)>& taken)
{
    qint64 key = GlobalMethods::getKeydateFromDate(when);
    while (taken(key))
        ++key;
    return key;
}
