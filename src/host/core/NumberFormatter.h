#pragma once

#include <QChar>
#include <QString>
#include <QVariant>

#include <optional>

// A number formatter of one style for one language, made by GlobalFormatters. A value: copy it, set
// nothing on it, share it between threads freely.
class NumberFormatter {
public:
    enum class Style {
        Decimal,     // two decimals, no grouping: "1234,56"
        Currency,    // two decimals, grouped, with the euro sign: "1.234,56 €" / "€1,234.56"
        Percent,     // given the fraction (0.24), up to two decimals: "24%"
        Number,      // whole numbers as such, up to three decimals when present, no grouping
        PlainDecimal // two decimals with a point whatever the language: texts for peers and files
    };

    NumberFormatter(Style style, const QString& language);

    Style style() const { return m_style; }
    QChar decimalSeparator() const { return m_decimal; }
    QChar groupingSeparator() const { return m_grouping; }

    // `stringFromNumber:`. The value is rounded half away from zero (as amounts are) before it is written.
    QString stringFromNumber(double value) const;
    // An empty text for a missing number.
    QString stringFromNumber(const std::optional<double>& value) const;
    QString stringFromNumber(const QVariant& value) const;

    // `numberFromString:`: a text typed with either "," or "." as decimal separator; grouping is accepted
    // when both separators appear (the last is the decimal one) or one repeats in groups of three.
    // Blanks, the euro sign and (for percent) "%" are ignored. Anything else gives no number.
    std::optional<double> numberFromString(const QString& text) const;

private:
    Style m_style;
    QString m_language;
    QChar m_decimal;
    QChar m_grouping;
    bool m_useGrouping = false;
    int m_minFraction = 0;
    int m_maxFraction = 0;
};
