/*
 * Edits a number as text, one key at a time, and turns it into a double only when asked. A preset
 * from setNumber is marked for replacement, so the next accepted digit or separator starts afresh,
 * while backspace and step clear that mark and let typing continue on the shown text. Digits and
 * separators are checked against the current decimals, so those must be set before a key is
 * applied.
 */
#include "ui/controls/NumPadValue.h"

#include "core/NumberMethods.h"

#include <cmath>

NumPadValue::NumPadValue(QChar decimalSeparator) : m_separator(decimalSeparator) {}

void NumPadValue::setDecimalSeparator(QChar separator)
{
    // The text is rewritten while m_separator still holds the old character; otherwise later
    // searches would miss it.
    m_text.replace(m_separator, separator);
    m_separator = separator;
}

void NumPadValue::setDecimalDigits(int digits)
{
    m_decimals = qMax(0, digits);
    const int at = m_text.indexOf(m_separator);
    if (at < 0)
        return;
    // Decimals are cut, not rounded: "12,345" becomes "12,34" with two and "12" with none.
    if (m_decimals == 0)
        m_text.truncate(at);
    else
        m_text.truncate(at + 1 + m_decimals);
}

void NumPadValue::startTypingIfReplacing()
{
    if (m_replaceOnInput) {
        m_text.clear();
        m_replaceOnInput = false;
    }
}

bool NumPadValue::appendDigit(int digit)
{
    if (digit < 0 || digit > 9)
        return false;
    startTypingIfReplacing();
    const int at = m_text.indexOf(m_separator);
    if (at >= 0) {
        // With two decimals, "1,23" has 4 - 1 - 1 = 2 digits after the separator, so another is
        // refused.
        if (m_text.size() - at - 1 >= m_decimals)
            return false;
    } else {
        if (m_text == QLatin1String("0")) {
            // No leading zeros: "0" then "5" is 5.
            m_text = QString::number(digit);
            return true;
        }
        if (m_text.size() >= MaximumIntegerDigits)
            return false;
    }
    m_text.append(QChar(u'0' + digit));
    return true;
}

bool NumPadValue::appendDecimalSeparator()
{
    // Refused before the preset is dropped, so a whole-number entry keeps its text.
    if (m_decimals == 0)
        return false;
    startTypingIfReplacing();
    if (m_text.contains(m_separator))
        return false;
    if (m_text.isEmpty() || m_text == QLatin1String("-"))
        m_text.append(QLatin1Char('0'));
    m_text.append(m_separator);
    return true;
}

void NumPadValue::backspace()
{
    m_replaceOnInput = false;
    m_text.chop(1);
    // Erasing the digit of "-5" would leave a lone sign, which is no number.
    if (m_text == QLatin1String("-"))
        m_text.clear();
}

void NumPadValue::clear()
{
    m_replaceOnInput = false;
    m_text.clear();
}

std::optional<double> NumPadValue::number() const
{
    QString plain = m_text;
    plain.replace(m_separator, QLatin1Char('.'));
    // A half-typed "12," counts as 12.
    if (plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    if (plain.isEmpty() || plain == QLatin1String("-"))
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString NumPadValue::formatNumber(double number) const
{
    const double rounded = roundedToDecimals(number, m_decimals);
    QString text;
    // Whole results drop their decimals: with two, 5 gives "5" but 12.5 gives "12,50".
    if (rounded == std::trunc(rounded))
        text = QString::number(rounded, 'f', 0);
    else
        text = QString::number(rounded, 'f', m_decimals);
    text.replace(QLatin1Char('.'), m_separator);
    return text;
}

void NumPadValue::setNumber(std::optional<double> number)
{
    if (!number || !std::isfinite(*number)) {
        clear();
        return;
    }
    m_text = formatNumber(*number);
    m_replaceOnInput = true;
}

void NumPadValue::step(double delta)
{
    setNumber(number().value_or(0.0) + delta);
    // setNumber has just set the mark; without this reset, a digit typed after a step would erase
    // the result.
    m_replaceOnInput = false;
}

Error NumPadValue::checkBounds(std::optional<double> number, std::optional<double> minimum,
                               std::optional<double> maximum, const NumPadValue& format)
{
    if (!number)
        return {};
    // Compared as shown: a bound of 10.004 with two decimals is 10.00 to the user.
    const double value = roundedToDecimals(*number, format.decimalDigits());
    if (maximum && value > roundedToDecimals(*maximum, format.decimalDigits()))
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageNumPadMaxValue"))
            .withArguments({format.formatNumber(*maximum)});
    if (minimum && value < roundedToDecimals(*minimum, format.decimalDigits()))
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageNumPadMinValue"))
            .withArguments({format.formatNumber(*minimum)});
    return {};
}
