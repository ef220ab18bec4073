#pragma once

#include <QByteArray>
#include <QString>

// Mail settings of settings.ini pointing at a relay (the loopback catcher in tests), and what a caught
// message carries.
namespace MailRelay {

void useRelay(const QString& url, int status = 1, const QString& email = QStringLiteral("shop@store.example"),
              int timeoutSeconds = 2);
// The decoded bytes of the message's first part of that content type; empty when it has none.
QByteArray decodedPart(const QByteArray& message, const QByteArray& contentType);
QByteArray pdfAttachment(const QByteArray& message);
// The message's text.
QString text(const QByteArray& message);

} // namespace MailRelay
