#pragma once

#include "core/DateFormatter.h"
#include "core/NumberFormatter.h"

// The shared formatters. Each call makes the formatter for the language selected at that moment
// (`SettingsBundle::languageSelection`), so a caller that formats many values asks once and reuses it.
class GlobalFormatters {
public:
    // "1.234,56 €" in Greek, "€1,234.56" in English.
    static NumberFormatter currencyFormatter();
    // Two decimals, no grouping ("1234,56" / "1234.56"); reads typed text with either separator.
    static NumberFormatter decimalFormatter();
    // Given the fraction: 0.24 -> "24%", 0.125 -> "12,5%".
    static NumberFormatter percentFormatter();
    // Quantities, counts and codes: "123", "1,5"; reads "000123" as 123.
    static NumberFormatter numFormatter();
    // Amounts as text for peers and files: "1234.56" whatever the language.
    static NumberFormatter decimalStringConverterFormatter();

    static DateFormatter displayDateFormatter();      // "dd/MM/yyyy"
    static DateFormatter displayTimeFormatter();      // "HH:mm"
    static DateFormatter displayDateTimeFormatter();  // "dd/MM/yyyy HH:mm"
    static DateFormatter displayDateGMTFormatter();   // "dd/MM/yyyy HH:mm" in UTC
    static DateFormatter dbDateTimeFormatter();       // "yyyy-MM-dd HH:mm:ss.zzz", the database's text
    static DateFormatter dbDateFormatter();           // "yyyy-MM-dd"
    // A formatter in the selected language whose pattern the caller sets. Each call gives a new one,
    // so no caller sees another's pattern.
    static DateFormatter dumyDisplayDateFormatter();

    // The locale of the selected language (month and day names).
    static QLocale displayLocale();
};
