/*
 * Turns dates into text and back with one pattern and locale; input it cannot use gives an empty
 * text or an invalid date, so callers check the result.
 */
#include "core/DateFormatter.h"

#include "core/DateTimeMethods.h"

DateFormatter::DateFormatter(const QString& format, const QLocale& locale, bool gmt)
    : m_format(format)
    , m_locale(locale)
    , m_gmt(gmt)
{
}

QString DateFormatter::stringFromDate(const QDateTime& date) const
{
    if (!date.isValid())
        return QString();
    return m_locale.toString(m_gmt ? date.toUTC() : date, m_format);
}

QDateTime DateFormatter::dateFromString(const QString& text) const
{
    if (text.isEmpty() || m_format.isEmpty())
        return QDateTime();
    QDateTime d = m_locale.toDateTime(text, m_format);
    if (!d.isValid())
        return QDateTime();
    // The parsed date and time are relabelled as UTC, not converted: 09:05 in the text becomes
    // 09:05 UTC.
    if (m_gmt)
        return QDateTime(d.date(), d.time(), Qt::UTC);
    // The wall clock's text names one moment in a repeated hour too.
    return d.timeSpec() == Qt::LocalTime ? DateTimeMethods::localMoment(d.date(), d.time()) : d;
}
