/*
 * Makes a new formatter by value on each call, so a changed pattern stays with its caller. Number
 * formatters and the display locale read the selected language during the call; one already handed
 * out keeps the language it was made with. The date formatters with fixed numeric patterns do not
 * ask for the language at all.
 */
#include "core/GlobalFormatters.h"

#include "core/SettingsBundle.h"

namespace {

NumberFormatter make(NumberFormatter::Style style)
{
    return NumberFormatter(style, SettingsBundle::languageSelection());
}

} // namespace

QLocale GlobalFormatters::displayLocale()
{
    // Every selection other than "en", an empty one included, gets the Greek locale.
    return SettingsBundle::languageSelection() == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                                      : QLocale(QLocale::Greek, QLocale::Greece);
}

NumberFormatter GlobalFormatters::currencyFormatter()
{
    return make(NumberFormatter::Style::Currency);
}

NumberFormatter GlobalFormatters::decimalFormatter()
{
    return make(NumberFormatter::Style::Decimal);
}

NumberFormatter GlobalFormatters::percentFormatter()
{
    return make(NumberFormatter::Style::Percent);
}

NumberFormatter GlobalFormatters::numFormatter()
{
    return make(NumberFormatter::Style::Number);
}

NumberFormatter GlobalFormatters::decimalStringConverterFormatter()
{
    return make(NumberFormatter::Style::PlainDecimal);
}

DateFormatter GlobalFormatters::displayDateFormatter()
{
    return DateFormatter(QStringLiteral("dd/MM/yyyy"));
}

DateFormatter GlobalFormatters::displayTimeFormatter()
{
    return DateFormatter(QStringLiteral("HH:mm"));
}

DateFormatter GlobalFormatters::displayDateTimeFormatter()
{
    return DateFormatter(QStringLiteral("dd/MM/yyyy HH:mm"));
}

DateFormatter GlobalFormatters::displayDateGMTFormatter()
{
    // Unlike the other display formatters this one names its locale, only to reach the third
    // argument, which asks for UTC.
    return DateFormatter(QStringLiteral("dd/MM/yyyy HH:mm"), QLocale::c(), true);
}

DateFormatter GlobalFormatters::dbDateTimeFormatter()
{
    // Largest unit first and zero-padded, so for four-digit years the texts sort in wall-clock
    // order.
    return DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

DateFormatter GlobalFormatters::dbDateFormatter()
{
    return DateFormatter(QStringLiteral("yyyy-MM-dd"));
}

DateFormatter GlobalFormatters::dumyDisplayDateFormatter()
{
    // The pattern is empty until the caller sets one; the locale is given because patterns such as
    // "MMM" write month names.
    return DateFormatter(QString(), displayLocale());
}
