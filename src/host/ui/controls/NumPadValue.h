#pragma once

#include "core/Error.h"

#include <QChar>
#include <QString>

#include <optional>

// The number being typed on a number pad, kept as the text the user sees. An empty entry is no number
// (std::nullopt), never 0. A preset number is replaced by the first digit typed, as on a till keypad.
class NumPadValue {
public:
    // Beyond this many integer digits a double no longer keeps every cent.
    static constexpr int MaximumIntegerDigits = 12;

    explicit NumPadValue(QChar decimalSeparator = QLatin1Char(','));

    QChar decimalSeparator() const { return m_separator; }
    void setDecimalSeparator(QChar separator);
    int decimalDigits() const { return m_decimals; }
    // 0 allows whole numbers only. Text already typed keeps at most the new number of decimals.
    void setDecimalDigits(int digits);

    // False when the key is refused (too many decimals or digits, a second separator ...).
    bool appendDigit(int digit);
    bool appendDecimalSeparator();
    void backspace();
    void clear();

    QString text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    std::optional<double> number() const;
    // Shows a number (rounded to the decimal digits); nullopt empties the entry.
    void setNumber(std::optional<double> number);
    // Adds delta to the number (a missing number counts from 0), for the stepper buttons.
    void step(double delta);
    bool replacesOnNextInput() const { return m_replaceOnInput; }

    // The number written for a person with this entry's separator and decimals.
    QString formatNumber(double number) const;

    // An error when the number lies outside the bounds; a missing number is never out of bounds.
    static Error checkBounds(std::optional<double> number, std::optional<double> minimum,
                             std::optional<double> maximum, const NumPadValue& format);

private:
    void startTypingIfReplacing();

    QString m_text;
    QChar m_separator;
    int m_decimals = 2;
    bool m_replaceOnInput = false;
};
