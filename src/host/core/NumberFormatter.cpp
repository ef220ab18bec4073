/*
 * Turns numbers into text and typed text back into numbers, under separators and digit counts that
 * the constructor fixes from style and language. Writing scales percentages, rounds, trims
 * optional zeros, groups, then adds sign and symbol. Reading ignores the language: it strips
 * blanks and symbols, takes off one sign, decides from the separators alone which one marks the
 * decimals, and hands a plain point-decimal text to the parser.
 */
#include "core/NumberFormatter.h"

#include "core/NumberMethods.h"

#include <cmath>

namespace {

const QChar kEuro(0x20AC);

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

// Digits with at most one separator kind as grouping: every group after the first has three digits.
bool stripGrouping(QString& digits, QChar grouping)
{
    const QStringList groups = digits.split(grouping);
    if (groups.size() == 1)
        return true;
    // The first group holds one to three digits, so "1.234.567" becomes "1234567" while ".234.567"
    // and "1234.567.890" are refused. The text is changed only on success.
    if (groups.first().isEmpty() || groups.first().size() > 3)
        return false;
    for (int i = 1; i < groups.size(); ++i) {
        if (groups.at(i).size() != 3)
            return false;
    }
    digits = groups.join(QString());
    return true;
}

} // namespace

NumberFormatter::NumberFormatter(Style style, const QString& language)
    : m_style(style)
    , m_language(language)
{
    // Every language other than "en" gets the comma for decimals and the point for grouping.
    const bool english = language == QLatin1String("en");
    m_decimal = english ? QLatin1Char('.') : QLatin1Char(',');
    m_grouping = english ? QLatin1Char(',') : QLatin1Char('.');
    switch (style) {
    case Style::Decimal:
        m_minFraction = m_maxFraction = 2;
        break;
    case Style::Currency:
        m_minFraction = m_maxFraction = 2;
        m_useGrouping = true;
        break;
    case Style::Percent:
        m_maxFraction = 2;
        break;
    case Style::Number:
        m_maxFraction = 3;
        break;
    case Style::PlainDecimal:
        m_minFraction = m_maxFraction = 2;
        m_decimal = QLatin1Char('.');
        m_grouping = QLatin1Char(',');
        break;
    }
}

QString NumberFormatter::stringFromNumber(double value) const
{
    if (!std::isfinite(value))
        return QString();
    const double scaled = m_style == Style::Percent ? value * 100.0 : value;
    // Rounding comes after the percent scaling, so the digits kept are those shown: 0.12345
    // becomes 12.345 and then "12.35%".
    const double rounded = roundedToDecimals(scaled, m_maxFraction);

    QString text = QString::number(std::fabs(rounded), 'f', m_maxFraction);
    QString intPart = text;
    QString fraction;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        intPart = text.left(point);
        fraction = text.mid(point + 1);
    }
    // Only zeros beyond the minimum go: Number writes 2.500 as "2.5" and 3.000 as "3", while
    // Currency keeps both of its decimals.
    while (fraction.size() > m_minFraction && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (m_useGrouping) {
        // Inserting from the right keeps the remaining positions valid: "1234567" gets a separator
        // at 4, then at 1, giving "1.234.567". Stopping at 0 avoids a leading separator on "123".
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, m_grouping);
    }
    QString number = fraction.isEmpty() ? intPart : intPart + m_decimal + fraction;
    // The sign comes from the rounded value, so -0.001 with two decimals is written without a
    // minus.
    const QString sign = rounded < 0 ? QStringLiteral("-") : QString();

    switch (m_style) {
    case Style::Currency:
        if (m_language == QLatin1String("en"))
            return sign + kEuro + number;
        return sign + number + QLatin1Char(' ') + kEuro;
    case Style::Percent:
        return sign + number + QLatin1Char('%');
    default:
        return sign + number;
    }
}

QString NumberFormatter::stringFromNumber(const std::optional<double>& value) const
{
    return value ? stringFromNumber(*value) : QString();
}

QString NumberFormatter::stringFromNumber(const QVariant& value) const
{
    return stringFromNumber(optionalNumber(value));
}

std::optional<double> NumberFormatter::numberFromString(const QString& text) const
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (isBlank(c) || c == kEuro)
            continue;
        if (c == QLatin1Char('%') && m_style == Style::Percent)
            continue;
        s.append(c);
    }

    bool negative = false;
    // One sign is accepted, and since symbols are already gone, "€-5" reads the same as "-€5". A
    // second sign fails the digit test below.
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s.remove(0, 1);
    }
    if (s.isEmpty())
        return std::nullopt;
    for (QChar c : s) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(','))
            return std::nullopt;
        if (c.unicode() > 127)
            return std::nullopt; // other scripts' digits are not typed on a till
    }

    const qsizetype lastDot = s.lastIndexOf(QLatin1Char('.'));
    const qsizetype lastComma = s.lastIndexOf(QLatin1Char(','));
    QString intPart = s;
    QString fraction;
    if (lastDot >= 0 && lastComma >= 0) {
        // Both appear: the later one separates the decimals, the other groups thousands.
        const qsizetype point = qMax(lastDot, lastComma);
        // For "1.234,56" the comma is later, so the point is the grouping: "1.234" becomes "1234"
        // and the fraction is "56".
        const QChar grouping = point == lastDot ? QLatin1Char(',') : QLatin1Char('.');
        intPart = s.left(point);
        fraction = s.mid(point + 1);
        if (!stripGrouping(intPart, grouping))
            return std::nullopt;
    } else if (lastDot >= 0 || lastComma >= 0) {
        const QChar sep = lastDot >= 0 ? QLatin1Char('.') : QLatin1Char(',');
        // A single separator is read as the decimal one even before three digits: "1.234" gives
        // 1.234, not 1234, in every language.
        if (s.count(sep) == 1) {
            const qsizetype point = s.indexOf(sep);
            intPart = s.left(point);
            fraction = s.mid(point + 1);
        } else if (!stripGrouping(intPart, sep)) {
            return std::nullopt;
        }
    }
    if (fraction.contains(QLatin1Char('.')) || fraction.contains(QLatin1Char(',')))
        return std::nullopt;
    // A separator alone, such as ",", has no digits on either side and is not zero.
    if (intPart.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    const QString plain = (intPart.isEmpty() ? QStringLiteral("0") : intPart)
                          + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    bool ok = false;
    double value = plain.toDouble(&ok);
    // Also catches "1,2.3.4": its group "2.3" is three characters long and passes the grouping
    // test, but the joined text "12.3.4" is no number.
    if (!ok)
        return std::nullopt;
    if (m_style == Style::Percent)
        value /= 100.0;
    // Returns plain zero so that "-0" does not become negative zero.
    if (value == 0.0)
        return 0.0;
    return negative ? -value : value;
}
