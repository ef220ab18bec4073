#include "core/DateTimeMethods.h"
#include "core/MadeUpMoments.h"

#include "core/GlobalFormatters.h"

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
    const qint64 past = std::max(0, now.time().msecsSinceStartOfDay() - 60 * 1000);
    const qint64 at = std::min<qint64>(time.msecsSinceStartOfDay(), end);
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(at * past / end)));
}
