/*
 * Parses a text into a mark, checking length and characters first so that the conversion cannot
 * overflow.
 */
#include "retail/shared/EInvoicingMark.h"

std::optional<EInvoicingMark> EInvoicingMark::fromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > MaxDigits)
        return std::nullopt;
    for (const QChar c : t) {
        // Only ASCII digits pass; QChar::isDigit would also admit those of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    // 18 digits always fit a qint64.
    const qint64 number = t.toLongLong();
    if (number <= 0)
        return std::nullopt;
    return EInvoicingMark(number);
}
