/*
 * Checks number and date formatting in both directions: values to text, and typed or stored text
 * back to values. The number tests put a LanguageScope in place before they fetch a formatter,
 * because separators, grouping and the side the euro sign stands on depend on the language. The
 * reading tests accept either separator, whatever the language. The date tests pin the database
 * and display layouts, the conversion to UTC, and that scratch formatters share no state.
 */
#include "LanguageScope.h"

#include "core/GlobalFormatters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
const QString kEuro = QString(QChar(0x20AC));
}

TEST(GlobalFormatters, amountsInEachLanguage)
{
    // The awkward rows pin the rounding. 2.675 is stored slightly below its written value yet must
    // give 2.68, and 0.125 must give 0.13 where half-to-even would give 0.12. A result that rounds
    // to zero loses its minus sign, so -0.001 gives 0,00. Rounding may also open a new group, as
    // 999.999 becomes 1,000.00. Only the currency column is grouped, and the percent column is the
    // value times 100.
    const struct {
        const char* language;
        double value;
        QString currency, decimal, percent, number;
    } cases[] = {
        {"el", 1234.56, "1.234,56 " + kEuro, "1234,56", "123456%", "1234,56"},
        {"en", 1234.56, kEuro + "1,234.56", "1234.56", "123456%", "1234.56"},
        {"el", -1234567.891, "-1.234.567,89 " + kEuro, "-1234567,89", "-123456789,1%", "-1234567,891"},
        {"en", -0.5, "-" + kEuro + "0.50", "-0.50", "-50%", "-0.5"},
        {"el", 2.675, "2,68 " + kEuro, "2,68", "267,5%", "2,675"},
        {"el", 0.125, "0,13 " + kEuro, "0,13", "12,5%", "0,125"},
        {"el", -0.001, "0,00 " + kEuro, "0,00", "-0,1%", "-0,001"},
        {"en", 0.24, kEuro + "0.24", "0.24", "24%", "0.24"},
        {"en", 999.999, kEuro + "1,000.00", "1000.00", "99999.9%", "999.999"},
    };
    for (const auto& c : cases) {
        // Made afresh for each row and before the formatters are fetched, so each row is written
        // in its own language.
        LanguageScope scope(QString::fromLatin1(c.language));
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.value));
        EXPECT_EQ(GlobalFormatters::currencyFormatter().stringFromNumber(c.value), c.currency);
        EXPECT_EQ(GlobalFormatters::decimalFormatter().stringFromNumber(c.value), c.decimal);
        EXPECT_EQ(GlobalFormatters::percentFormatter().stringFromNumber(c.value), c.percent);
        EXPECT_EQ(GlobalFormatters::numFormatter().stringFromNumber(c.value), c.number);
    }
}

TEST(GlobalFormatters, numbersAndPlainDecimals)
{
    LanguageScope scope(QStringLiteral("el"));
    const NumberFormatter num = GlobalFormatters::numFormatter();
    EXPECT_EQ(num.stringFromNumber(12345.0), QStringLiteral("12345"));
    // A missing number gives empty text, not "0". QString() compares equal to "", so these two
    // checks accept a null or an empty string.
    EXPECT_EQ(num.stringFromNumber(std::optional<double>()), QString());
    EXPECT_EQ(num.stringFromNumber(QVariant()), QString());
    // Leading zeros are dropped, but one stray letter rejects the whole text: "12a" is not read as
    // 12.
    EXPECT_EQ(num.numberFromString(QStringLiteral("000123")), std::optional<double>(123));
    EXPECT_EQ(num.numberFromString(QStringLiteral("12a")), std::nullopt);

    // Texts for peers keep a point and no grouping whatever the screen language.
    const NumberFormatter plain = GlobalFormatters::decimalStringConverterFormatter();
    EXPECT_EQ(plain.stringFromNumber(1234.5), QStringLiteral("1234.50"));
    EXPECT_EQ(plain.numberFromString(QStringLiteral("1234.50")), std::optional<double>(1234.5));
    EXPECT_EQ(plain.decimalSeparator(), QLatin1Char('.'));
    EXPECT_EQ(GlobalFormatters::decimalFormatter().decimalSeparator(), QLatin1Char(','));
}

TEST(GlobalFormatters, readsTypedAmountsWithEitherSeparator)
{
    LanguageScope scope(QStringLiteral("el"));
    const NumberFormatter f = GlobalFormatters::decimalFormatter();
    using N = std::optional<double>;
    // With both separators present, the later one is the decimal mark, so "1.234,56" and
    // "1,234.56" are the same number even on a Greek screen. A repeated separator is grouping and
    // needs three digits after each, which accepts "1.234.567" and rejects "1.2.3". Blank text, a
    // lone sign or separator, exponents, hex and units give no value. The euro literal is split in
    // two because the hex escape would otherwise swallow the digit after it.
    const struct {
        const char* text;
        N value;
    } cases[] = {
        {"12,5", 12.5},          {"12.5", 12.5},          {" 12,50 ", 12.5},      {"-3,2", -3.2},
        {"+7", 7.0},             {"1.234,56", 1234.56},   {"1,234.56", 1234.56},  {"1.234.567", 1234567.0},
        {"1,234,567.5", 1234567.5}, {",5", 0.5},          {"5,", 5.0},            {"1.234,56 \xe2\x82\xac", 1234.56},
        {"\xe2\x82\xac" "1,234.56", 1234.56},             {"-0", 0.0},
        {"", N()},               {"   ", N()},            {"-", N()},             {"abc", N()},
        {"12,5,6", N()},         {"1.2.3", N()},          {"1,2.3,4", N()},       {"12..5", N()},
        {"1e5", N()},            {"12 kg", N()},          {"0x10", N()},          {",", N()},
    };
    // fromUtf8 is needed because the euro sign takes three bytes in the literals. "-0" may come
    // back with either sign, since -0.0 equals 0.0.
    for (const auto& c : cases)
        EXPECT_EQ(f.numberFromString(QString::fromUtf8(c.text)), c.value) << "text '" << c.text << "'";

    // What the formatters write, they read back.
    for (double v : {0.0, 0.01, 1234.56, -98765.43}) {
        // The round trip is exact only because these values have at most two decimals; 1234.567
        // would come back as 1234.57.
        EXPECT_EQ(f.numberFromString(f.stringFromNumber(v)), v);
        const NumberFormatter currency = GlobalFormatters::currencyFormatter();
        EXPECT_EQ(currency.numberFromString(currency.stringFromNumber(v)), v);
    }
    const NumberFormatter percent = GlobalFormatters::percentFormatter();
    // Reading a percentage divides by 100, so "24%" gives 0.24. The next check allows a space
    // before the sign.
    EXPECT_EQ(percent.numberFromString(QStringLiteral("24%")), std::optional<double>(0.24));
    EXPECT_EQ(percent.numberFromString(QStringLiteral("12,5 %")), std::optional<double>(0.125));
}

TEST(GlobalFormatters, databaseDateTimeTextBothWays)
{
    const DateFormatter db = GlobalFormatters::dbDateTimeFormatter();
    // The 20 milliseconds must be written padded as "020"; "20" or "2" would read as another
    // fraction of a second.
    const QDateTime d(QDate(2024, 3, 9), QTime(7, 5, 3, 20));
    EXPECT_EQ(db.stringFromDate(d), QStringLiteral("2024-03-09 07:05:03.020"));
    EXPECT_EQ(db.dateFromString(QStringLiteral("2024-03-09 07:05:03.020")), d);
    // Equal date-times may differ in time spec, because the comparison is by instant, so local
    // time is checked separately.
    EXPECT_EQ(db.dateFromString(QStringLiteral("2024-03-09 07:05:03.020")).timeSpec(), Qt::LocalTime);
    // Covers empty text, a missing time, month 13, and the display layout given to the database
    // formatter. Each must give an invalid date, not a partly filled one.
    for (const char* bad : {"", "2024-03-09", "2024-13-09 07:05:03.020", "09/03/2024 07:05", "garbage"})
        EXPECT_FALSE(db.dateFromString(QString::fromLatin1(bad)).isValid()) << bad;
    EXPECT_EQ(db.stringFromDate(QDateTime()), QString());

    EXPECT_EQ(GlobalFormatters::dbDateFormatter().stringFromDate(d), QStringLiteral("2024-03-09"));
    EXPECT_EQ(GlobalFormatters::displayDateFormatter().stringFromDate(d), QStringLiteral("09/03/2024"));
    EXPECT_EQ(GlobalFormatters::displayTimeFormatter().stringFromDate(d), QStringLiteral("07:05"));
    EXPECT_EQ(GlobalFormatters::displayDateTimeFormatter().stringFromDate(d), QStringLiteral("09/03/2024 07:05"));
    // Text without a time reads as midnight.
    EXPECT_EQ(GlobalFormatters::displayDateFormatter().dateFromString(QStringLiteral("09/03/2024")),
              QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
}

TEST(GlobalFormatters, gmtFormatterWritesUtcAndScratchFormattersAreIndependent)
{
    // The instant is handed over in local time, so the formatter has to convert it back. On a host
    // at UTC+3 the input reads 15:00 and the text must still say 12:00.
    const QDateTime utcNoon(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(GlobalFormatters::displayDateGMTFormatter().stringFromDate(utcNoon.toLocalTime()),
              QStringLiteral("01/07/2024 12:00"));

    // The format is set on the first formatter before the second is fetched. If both calls handed
    // out one shared object, the second would already carry that format.
    DateFormatter a = GlobalFormatters::dumyDisplayDateFormatter();
    a.setDateFormat(QStringLiteral("yyyyMMddHHmmss"));
    const DateFormatter b = GlobalFormatters::dumyDisplayDateFormatter();
    EXPECT_TRUE(b.dateFormat().isEmpty());
    EXPECT_EQ(a.stringFromDate(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), QStringLiteral("20240102030405"));
    EXPECT_EQ(a.dateFromString(QStringLiteral("20240102030405")), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
}
