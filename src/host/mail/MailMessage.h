#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A receipt mail as it goes over the wire: multipart/mixed with a UTF-8 text part and one PDF attachment
// (base64), the headers From, To, Subject, Date, Message-ID and MIME-Version, CRLF line ends.
// The addresses must be checked (`isValidEmail`) by the caller: they go into the headers as they stand.
struct MailMessage {
    QString from;
    QString to;
    QString subject;
    QString body;
    QByteArray attachment;
    QString attachmentName = QStringLiteral("receipt.pdf");
    QDateTime date;        // now, when not set
    QString messageId;     // made from a random id and the sender's domain, when not set

    QByteArray compose() const;
};
