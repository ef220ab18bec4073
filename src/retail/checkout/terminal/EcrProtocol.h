#pragma once

#include "core/Error.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What one reply of the terminal means. The client hands a sale result to the payment screen and a link
// result to whoever tested the link; an ignored reply (an intermediate answer) is not reported.
struct EcrReply {
    enum class Kind {
        Ignored,    // nothing to report
        LinkResult, // answer to the link test: success without an error
        SaleResult, // answer to a sale: approval (cardFields, no error) or refusal (error)
        Malformed,  // bytes no terminal sends (cut short, not ASCII): error says so
    };
    Kind kind = Kind::Ignored;
    Error error;
    QStringList cardFields; // an approval's card fields, as the terminal sent them
    bool intermediate = false; // the terminal's "working on it" answer (third field "F…")

    bool isApproval() const { return kind == Kind::SaleResult && !error; }
};

// The terminal's ECR protocol: the request texts, their byte frame and the reading of replies. Every byte
// from the terminal is untrusted: a reply is read only within the bytes that arrived.
class EcrProtocol {
public:
    // Largest message a frame can carry: its length travels in one ASCII byte.
    static constexpr int maximumMessageLength = 127;

    // "ECR0101A/S<session>/F<cents>:<currency>:<exponent>/D<yyyyMMddHHmmss>/R<ecr>/H<operator>/T<receipt>/";
    // an absent number or date is written as an empty text.
    static QString getInitialTcpConnectionMessageForTcpSocketConnectionObject(const TcpSocketConnectionObject& object);
    // The link test, "ECR0101X/echo".
    static QString echoMessage();

    // 0x00, the message length, the message. Empty when the message cannot be framed (empty, longer than
    // 127 characters or not ASCII): nothing is then written and the request ends with the client's time-out.
    static QByteArray getMessageToSendForTCPConnectionFromString(const QString& message);

    // Reads one reply as it arrived, with or without its frame.
    static EcrReply getMessageFromConnection(const QByteArray& bytes);
    // Whether bare text (a reply sent without a frame, whose end the wire does not mark) already reads as
    // a whole reply: an approval with its eleven card fields and a full date, a refusal or error answer
    // with a code the terminal sends, the echo. Anything else may still be growing.
    static bool isWholeBareReply(const QByteArray& text);
    // The card fields of an approval that carries all of them (the last one a full date).
    static bool hasAllCardFields(const QStringList& cardFields);

    // The error for a terminal or client code; nothing for an empty code. A code not in the table still
    // gives an error (the generic terminal message with the code), never a silent success.
    static std::optional<Error> getErrorForCode(const QString& code);
    // The translation key of a code by exact match ("3" is not "03"); empty for an unknown code.
    static QString getTcpSocketErrorMessageForCode(const QString& code);
    // The leading decimal digits of a code as a number: "0001" -> 1, "03" -> 3, none -> 0.
    static qint64 numericCodeForCode(const QString& code);
};
