/*
 * Writes the requests sent to a card terminal and interprets its answers. An outgoing text is
 * checked and given a two-byte header. An incoming one loses its header if it has one, is checked
 * for plain ASCII and split at its slashes; the end of the first field and the start of the third
 * then decide what kind of reply it is. Failure codes go through one table to a translation key,
 * with a generic message for the rest. The check for whole bare replies runs the same parser, then
 * asks whether further bytes could change the result.
 */
#include "retail/checkout/terminal/EcrProtocol.h"

#include <algorithm>

#include <QHash>

#include <limits>

namespace {

const QString ecrErrorDomain = QStringLiteral("EcrTerminal");
// Shown when the terminal sends a code this system does not know, or none at all.
const QString ecrUnknownCodeKey = QStringLiteral("alertMessageTerminalUnknownCode");
const QString ecrMalformedReplyKey = QStringLiteral("alertMessageTerminalMalformedReply");

const QHash<QString, QString>& ecrCodeKeys()
{
    // Codes are kept as text because their zeros count: "04" is a decline by the terminal and
    // "004" an invalid currency, which as numbers would be one entry.
    static const QHash<QString, QString> table = {
        {QStringLiteral("001"), QStringLiteral("alertMessageProtocolNotSupported")},
        {QStringLiteral("002"), QStringLiteral("alertMessageDuplicateRequestReceived")},
        {QStringLiteral("003"), QStringLiteral("alertMessageSyntaxErrorInRequest")},
        {QStringLiteral("004"), QStringLiteral("alertMessageInvalidCurrency")},
        {QStringLiteral("100"), QStringLiteral("alertMessageTerminalProblem")},
        {QStringLiteral("999"), QStringLiteral("alertMessageBusy")},
        {QStringLiteral("88"), QStringLiteral("alertMessageNoCardDataFollow")},
        {QStringLiteral("03"), QStringLiteral("alertMessageUserCancellationOrTimeout")},
        {QStringLiteral("04"), QStringLiteral("alertMessageDeclinedByTheTerminal")},
        {QStringLiteral("05"), QStringLiteral("alertMessageDeclinedByTheHost")},
        {QStringLiteral("06"), QStringLiteral("alertMessageCommunicationProblem")},
        {QStringLiteral("09"), QStringLiteral("alertMessageBanksHostUnreachable")},
        {QStringLiteral("33"), QStringLiteral("alertMessageTransactionDeclineForAnyReason")},
        {QStringLiteral("66"), QStringLiteral("alertMessageTransactionFailedDueToInternalError")},
        {QStringLiteral("0000"), QStringLiteral("alertMessageNoConnectionWithPOS")},
        {QStringLiteral("0001"), QStringLiteral("alertMessageNoPOSInitialized")},
    };
    return table;
}

QString ecrNumberText(const std::optional<qint64>& value)
{
    // A missing number leaves its field empty but in place: without a receipt number the message
    // ends in "/T/".
    return value ? QString::number(*value) : QString();
}

bool ecrIsAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    }
    return true;
}

// An error for a code, never a null one: a missing or unknown code gets the generic message.
Error ecrErrorForReplyCode(const QString& code)
{
    if (std::optional<Error> error = EcrProtocol::getErrorForCode(code))
        return *error;
    // Reached only by an empty code, as getErrorForCode answers an unknown one itself.
    return Error::errorWithTranslationKey(ecrUnknownCodeKey, 0, ecrErrorDomain).withArguments({code});
}

EcrReply ecrMalformedReply(const QString& detail)
{
    EcrReply reply;
    reply.kind = EcrReply::Kind::Malformed;
    reply.error = Error::errorWithTranslationKey(ecrMalformedReplyKey, 0, ecrErrorDomain).withDetail(detail);
    return reply;
}

} // namespace

QString EcrProtocol::getInitialTcpConnectionMessageForTcpSocketConnectionObject(const TcpSocketConnectionObject& object)
{
    // All values go into one arg call, which fills the places in a single pass; in a chain of
    // calls, a "%" and digit inside a value could be taken for a place.
    return QStringLiteral("ECR0101A/S%1/F%2:%3:%4/D%5/R%6/H%7/T%8/")
        .arg(ecrNumberText(object.sessionNumber), object.getStringAmountValueForTcpConnection(),
             ecrNumberText(object.curCode), ecrNumberText(object.curExp), object.getStringDateForTcpConnection(),
             ecrNumberText(object.ecrNumber), ecrNumberText(object.operatorNumber),
             ecrNumberText(object.receiptNumber));
}

QString EcrProtocol::echoMessage()
{
    return QStringLiteral("ECR0101X/echo");
}

QByteArray EcrProtocol::getMessageToSendForTCPConnectionFromString(const QString& message)
{
    // The length travels in a single byte below, so the maximum must not exceed 255. An empty
    // result means refused, and there is nothing to send.
    if (message.isEmpty() || message.size() > maximumMessageLength)
        return {};
    // Refused here because toLatin1 would put other characters in place of those it cannot hold,
    // and the terminal would get a different text.
    for (const QChar c : message) {
        if (c.unicode() > 0x7F)
            return {};
    }
    QByteArray frame;
    frame.reserve(message.size() + 2);
    // The high byte of the length is always 0. The echo message has 13 characters, so its frame
    // starts 0x00 0x0D.
    frame.append('\0');
    frame.append(static_cast<char>(message.size()));
    frame.append(message.toLatin1());
    return frame;
}

EcrReply EcrProtocol::getMessageFromConnection(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QByteArray message = bytes;
    // No text starts with a zero byte, so it marks a header; bytes without one are taken as the
    // message itself.
    if (bytes.at(0) == '\0') {
        // A framed reply: read exactly the length it announces, and no further than what arrived.
        if (bytes.size() < 2)
            return ecrMalformedReply(QStringLiteral("frame without its length"));
        // Without the cast a length of 200 would read as -56 where char is signed, and pass the
        // check below.
        const int length = static_cast<unsigned char>(bytes.at(1));
        if (length > bytes.size() - 2)
            return ecrMalformedReply(QStringLiteral("frame announces %1 bytes, %2 arrived").arg(length).arg(bytes.size() - 2));
        // Bytes after the announced length are left out.
        message = bytes.mid(2, length);
    }
    if (!ecrIsAscii(message))
        return ecrMalformedReply(QStringLiteral("reply is not ASCII"));
    // A zero byte passes the ASCII check, so it needs a test of its own.
    if (message.contains('\0'))
        return ecrMalformedReply(QStringLiteral("reply holds a zero byte"));

    const QStringList fields = QString::fromLatin1(message).split(QLatin1Char('/'));
    // Guards the reads of field 1 below; a text without a slash gives a default reply.
    if (fields.size() < 2)
        return {};

    EcrReply reply;
    const QString& first = fields.at(0);
    // These two kinds may have only two fields, so they are tested before three are required.
    // "echo" after the slash means the link works; "100" there gives the error for a terminal
    // problem.
    if (first.endsWith(QLatin1Char('X'))) {
        reply.kind = EcrReply::Kind::LinkResult;
        if (fields.at(1) != QLatin1String("echo"))
            reply.error = ecrErrorForReplyCode(fields.at(1));
        return reply;
    }
    if (first.endsWith(QLatin1Char('E'))) {
        reply.kind = EcrReply::Kind::SaleResult;
        // An answer ending in E is a failure whatever its code: even an empty one gets an error,
        // so it cannot pass for an approval.
        reply.error = ecrErrorForReplyCode(fields.at(1));
        return reply;
    }
    if (fields.size() < 3)
        return {};
    const QString& third = fields.at(2);
    if (!third.startsWith(QLatin1Char('C'))) {
        // "F…" is the terminal's intermediate answer; anything else is not ours to read
        EcrReply ignored;
        ignored.intermediate = third.startsWith(QLatin1Char('F'));
        return ignored;
    }
    // Two characters must follow the C: "C05" gives the code "05", a decline by the host, while
    // "C0" could still become several codes.
    if (third.size() < 3)
        return ecrMalformedReply(QStringLiteral("result code cut short: %1").arg(third));
    const QString resultCode = third.mid(1, 2);
    // "00" is not in the code table, so it must be caught before the lookup or an approval would
    // be reported as an unknown code.
    if (resultCode == QLatin1String("00")) {
        if (fields.size() < 4)
            return {};
        reply.kind = EcrReply::Kind::SaleResult;
        // The first character of the field is dropped and the rest split at colons, so "xA:B"
        // gives "A" and "B".
        reply.cardFields = fields.at(3).mid(1).split(QLatin1Char(':'));
        return reply;
    }
    reply.kind = EcrReply::Kind::SaleResult;
    reply.error = ecrErrorForReplyCode(resultCode);
    return reply;
}

std::optional<Error> EcrProtocol::getErrorForCode(const QString& code)
{
    // No code means no error here, whereas an unknown code still yields one, with the code as its
    // argument.
    if (code.isEmpty())
        return std::nullopt;
    const QString key = getTcpSocketErrorMessageForCode(code);
    if (key.isEmpty())
        return Error::errorWithTranslationKey(ecrUnknownCodeKey, numericCodeForCode(code), ecrErrorDomain)
            .withArguments({code});
    return Error::errorWithTranslationKey(key, numericCodeForCode(code), ecrErrorDomain);
}

QString EcrProtocol::getTcpSocketErrorMessageForCode(const QString& code)
{
    // QHash gives an empty text for an absent key, and the callers take that to mean an unknown
    // code.
    return ecrCodeKeys().value(code);
}

qint64 EcrProtocol::numericCodeForCode(const QString& code)
{
    qint64 value = 0;
    // Only leading digits count: "05A" gives 5 and "A5" gives 0. "04" and "004" both give 4, so
    // the number alone does not tell codes apart.
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Leaves room for one more digit: up to this bound, value * 10 + 9 still fits.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break; // a code no terminal sends; keep what fits
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

bool EcrProtocol::hasAllCardFields(const QStringList& cardFields)
{
    // The field at index 10 is read next, so eleven are needed.
    if (cardFields.size() < 11)
        return false;
    const QString& date = cardFields.at(10);
    // Characters after the first 14 are not looked at; with only 12 digits so far, the field
    // counts as unfinished.
    return date.size() >= 14 && std::all_of(date.cbegin(), date.cbegin() + 14, [](QChar c) { return c.isDigit(); });
}

bool EcrProtocol::isWholeBareReply(const QByteArray& text)
{
    const EcrReply reply = getMessageFromConnection(text);
    // Bare text has no header, so these fields line up with those the parser saw.
    const QStringList fields = QString::fromLatin1(text).split(QLatin1Char('/'));
    switch (reply.kind) {
    case EcrReply::Kind::LinkResult:
        // "echo" is complete as it stands, but a code needs a slash after it: "10" may still grow
        // into "100".
        return fields.value(1) == QLatin1String("echo") || fields.size() > 2;
    case EcrReply::Kind::SaleResult:
        if (reply.isApproval())
            return hasAllCardFields(reply.cardFields);
        // An error answer's code ("E/00" may yet be "E/003"), or a refusal closed by its slash.
        if (fields.value(0).endsWith(QLatin1Char('E')))
            return !getTcpSocketErrorMessageForCode(fields.value(1)).isEmpty() || fields.size() > 2;
        // A refusal's code is its two characters after "C": nothing that follows can change it.
        return fields.size() > 3 || fields.value(2).size() >= 3;
    case EcrReply::Kind::Ignored:
        // Without its closing slash the last field may still be arriving. Ignored text that is not
        // intermediate never counts as whole.
        return reply.intermediate && text.endsWith('/');
    case EcrReply::Kind::Malformed:
        // Cut short ("C0" of "C05") reads as malformed too: only the quiet decides.
        return false;
    }
    return false;
}
