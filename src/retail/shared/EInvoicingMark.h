#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A mark as the platform gives one: 1 to 18 digits (blanks around ignored), above 0. Read once from
// whatever carried it (an answer, a journalled answer, the cashier's typing) and compared by its number, so
// that "0777" and 777 are one mark; stored as its canonical text (no leading zeros), the only form the
// database takes for an authenticated trace.
class EInvoicingMark {
public:
    static constexpr int MaxDigits = 18;

    // Nothing when the text is no mark: empty, a sign, a fraction, a word, 19 digits or more, or 0.
    static std::optional<EInvoicingMark> fromText(const QString& text);

    qint64 number() const { return m_number; }
    QString text() const { return QString::number(m_number); }

    friend bool operator==(const EInvoicingMark& a, const EInvoicingMark& b) { return a.m_number == b.m_number; }

private:
    explicit EInvoicingMark(qint64 number)
        : m_number(number)
    {
    }
    qint64 m_number = 0;
};
