/*
 * Converts between the typed values of a card payment and the texts the terminal exchanges.
 * Outgoing, the amount becomes whole cents and the date a run of digits; incoming, an approval's
 * card fields are parsed by position into the same object that held the request, so the approved
 * amount replaces the requested one. Absent values become empty texts, and empty texts become
 * absent values.
 */
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"

#include "core/GlobalFormatters.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Fourteen digits without separators: 5 March 2024, 14:07:09 is 20240305140709.
const QString ecrDateFormat = QStringLiteral("yyyyMMddHHmmss");

DateFormatter ecrTerminalDateFormatter()
{
    DateFormatter formatter = GlobalFormatters::dumyDisplayDateFormatter();
    formatter.setDateFormat(ecrDateFormat);
    return formatter;
}

// A whole number from a formatter value; nothing for a value no 64-bit number can hold.
std::optional<qint64> ecrWholeNumber(const std::optional<double>& value)
{
    // The bound lies just below the 64-bit limit of about 9.22e18 and is tested before rounding,
    // because llround has no defined result beyond it.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.0e18)
        return std::nullopt;
    return static_cast<qint64>(std::llround(*value));
}

} // namespace

QString TcpSocketConnectionObject::getStringAmountValueForTcpConnection() const
{
    if (!amount || !std::isfinite(*amount))
        return {};
    // Amounts carry at most two decimals; rounding keeps 8.02 (801.9999…) at 802 cents.
    return QString::number(std::llround(*amount * 100.0));
}

QString TcpSocketConnectionObject::getStringDateForTcpConnection() const
{
    if (!paymentDate.isValid())
        return {};
    return ecrTerminalDateFormatter().stringFromDate(paymentDate);
}

std::optional<double> TcpSocketConnectionObject::getAmountValueFromTcpConnectionAmountString(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Text that yields no finite number counts as 0, unlike empty text, which leaves the amount
    // absent. "1250" gives 12.5.
    const std::optional<double> cents = GlobalFormatters::numFormatter().numberFromString(text);
    const double value = cents && std::isfinite(*cents) ? *cents : 0.0;
    // Whole cents in double: single precision would turn 15000001 cents into 150000.02.
    return std::round(value) / 100.0;
}

QDateTime TcpSocketConnectionObject::getDateFromTcpConnectionDateString(const QString& text)
{
    if (text.isEmpty())
        return {};
    return ecrTerminalDateFormatter().dateFromString(text);
}

std::optional<qint64> TcpSocketConnectionObject::getNumberFromTcpConnectionString(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return ecrWholeNumber(GlobalFormatters::numFormatter().numberFromString(text));
}

// Keeps the last six digits: 1234567890 gives 567890. A shorter keydate is used whole.
std::optional<qint64> TcpSocketConnectionObject::sessionNumberFromKeydate(qint64 keydate)
{
    return getNumberFromTcpConnectionString(QString::number(keydate).right(6));
}

// Fields past the eleventh are ignored. A shorter list leaves the remaining members as they were,
// so without a third field the requested amount stays; an empty field that is present clears its
// number or amount.
void TcpSocketConnectionObject::updateSocketConnectionObjectForTransactionDataArray(const QStringList& fields)
{
    const qsizetype count = std::min<qsizetype>(fields.size(), 11);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& text = fields.at(i);
        switch (i) {
        case 0: cardType = text; break;
        case 1: cardpanMasked = text; break;
        case 2: amount = getAmountValueFromTcpConnectionAmountString(text); break;
        case 3: finalAmount = getAmountValueFromTcpConnectionAmountString(text); break;
        case 4: acqId = getNumberFromTcpConnectionString(text); break;
        case 5: terminalId = getNumberFromTcpConnectionString(text); break;
        case 6: batchNum = getNumberFromTcpConnectionString(text); break;
        case 7: rrn = getNumberFromTcpConnectionString(text); break;
        case 8: stan = getNumberFromTcpConnectionString(text); break;
        case 9: authCode = getNumberFromTcpConnectionString(text); break;
        case 10: confirmationDate = getDateFromTcpConnectionDateString(text); break;
        default: break;
        }
    }
}
