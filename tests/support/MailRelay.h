#pragma once

#include <QByteArray>
#include <QString>

// Mail settings of settings.ini pointing at a relay (the loopback catcher in tests), and what a caught
// message carries.
namespace MailRelay {

// The mail limit is generous unless given: a loaded machine's relay may be slow to answer, and a test of one
// that never answers names the limit it waits out.
void useRelay(const QString& url, int status = 1, const QString& email = QStringLiteral("shop@store.example"),
              int timeoutSeconds = 60);
// The decoded bytes of the message's first part of that content type; empty when it has none.
QByteArray decodedPart(const QByteArray& message, const QByteArray& contentType);
QByteArray pdfAttachment(const QByteArray& message);
// The message's text.
QString text(const QByteArray& message);

} // namespace MailRelay
