#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One card-sale request to the payment terminal and, after an approval, the card data the terminal sent
// back. Every field may be absent (an invalid date counts as absent).
class TcpSocketConnectionObject {
public:
    // Request side.
    std::optional<qint64> sessionNumber;
    std::optional<double> amount;  // overwritten by the amount the terminal approved
    std::optional<qint64> curCode; // ISO 4217 numeric code of the active terminal (978 for euro)
    std::optional<qint64> curExp;  // always 0
    QDateTime paymentDate;
    std::optional<qint64> ecrNumber;
    std::optional<qint64> operatorNumber; // the same value as ecrNumber
    std::optional<qint64> receiptNumber;

    // Result side.
    QString cardType;
    QString cardpanMasked;
    std::optional<double> finalAmount;
    std::optional<qint64> acqId;
    std::optional<qint64> terminalId;
    std::optional<qint64> batchNum;
    std::optional<qint64> rrn;
    std::optional<qint64> stan;
    std::optional<qint64> authCode;
    QDateTime confirmationDate;

    // The amount in whole cents ("1234" for 12.34); empty without an amount.
    QString getStringAmountValueForTcpConnection() const;
    // The payment date as "yyyyMMddHHmmss"; empty without a date.
    QString getStringDateForTcpConnection() const;
    // Reply amount text in whole cents to a value (cents / 100 in double precision, so 15000001 gives
    // 150000.01); nothing for an empty text, 0 for a text that is not a number.
    static std::optional<double> getAmountValueFromTcpConnectionAmountString(const QString& text);
    // Reply date text "yyyyMMddHHmmss" to a date; invalid for an empty or malformed text.
    static QDateTime getDateFromTcpConnectionDateString(const QString& text);
    // Reply number text to a whole number; nothing for a text that is not a number.
    static std::optional<qint64> getNumberFromTcpConnectionString(const QString& text);

    // The session of a request: the last six digits of a key number, leading zeros dropped (…000123 -> 123).
    static std::optional<qint64> sessionNumberFromKeydate(qint64 keydate);

    // Fills the result side from the card fields of an approval, by position: card type, masked number,
    // amount, final amount, acquirer, terminal, batch, RRN, STAN, authorisation code, approval date.
    // Fields after the eleventh are ignored; fields the terminal did not send leave the record as it was.
    void updateSocketConnectionObjectForTransactionDataArray(const QStringList& fields);
};
