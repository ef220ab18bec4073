#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A date formatter with one pattern (Qt's date-time pattern letters), made by GlobalFormatters. A date
// is written in its own time spec, as the database writes it, so a date moved to GMT by DateTimeMethods
// keeps its wall-clock text; only a GMT formatter converts to UTC first. Text is read as local time
// (UTC for a GMT formatter).
class DateFormatter {
public:
    explicit DateFormatter(const QString& format = {}, const QLocale& locale = QLocale::c(), bool gmt = false);

    QString dateFormat() const { return m_format; }
    void setDateFormat(const QString& format) { m_format = format; }
    bool isGMT() const { return m_gmt; }

    // `stringFromDate:`: an empty text for an invalid date.
    QString stringFromDate(const QDateTime& date) const;
    // `dateFromString:`: an invalid date when the text does not match the pattern exactly.
    QDateTime dateFromString(const QString& text) const;

private:
    QString m_format;
    QLocale m_locale;
    bool m_gmt = false;
};
