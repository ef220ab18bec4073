/*
 * Builds the complete text of a mail in one pass: headers, an empty line, the text part, the PDF
 * part and the closing boundary. The helpers keep each piece within what mail allows: header texts
 * become ASCII, bodies become short Base64 lines, and dates are written in UTC.
 */
#include "mail/MailMessage.h"

#include <QLocale>
#include <QTimeZone>
#include <QUuid>

namespace {

// A header text of any characters: plain when it is printable ASCII, else an RFC 2047 encoded word.
// Line breaks never reach a header.
QByteArray headerText(const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    bool plain = true;
    for (const QChar c : flat)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    // An empty text counts as plain. A single other character encodes the whole text: "Ω" becomes
    // "=?UTF-8?B?zqk=?=".
    if (plain)
        return flat.toLatin1();
    return "=?UTF-8?B?" + flat.toUtf8().toBase64() + "?=";
}

// Base64 cut into lines of 76 characters, as mail wants it.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray all = data.toBase64();
    QByteArray out;
    // Room for the text, two bytes for each full line's break and two for a shorter last line: 100
    // characters need 100 + 2 + 2 = 104.
    out.reserve(all.size() + all.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < all.size(); i += 76)
        out += all.mid(i, 76) + "\r\n";
    return out;
}

QByteArray rfc2822Date(const QDateTime& when)
{
    // The offset below is fixed text, so the time must be in UTC first: 14:30 at +02:00 is written
    // as 12:30:00 +0000. The C locale keeps day and month names English.
    const QDateTime utc = when.toTimeZone(QTimeZone::utc());
    return QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() + " +0000";
}

} // namespace

QByteArray MailMessage::compose() const
{
    const QString domain = from.mid(from.indexOf(QLatin1Char('@')) + 1);
    const QByteArray id = messageId.isEmpty()
                              ? "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
                                    + domain.toLatin1() + ">"
                              : messageId.toLatin1();
    // Both bodies are Base64, whose alphabet has no underscore, so the boundary cannot turn up
    // inside a part.
    const QByteArray boundary = "=_tameio_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    const QByteArray name = headerText(attachmentName);

    QByteArray m;
    m += "From: <" + from.toLatin1() + ">\r\n";
    m += "To: <" + to.toLatin1() + ">\r\n";
    m += "Subject: " + headerText(subject) + "\r\n";
    m += "Date: " + rfc2822Date(date.isValid() ? date : QDateTime::currentDateTimeUtc()) + "\r\n";
    m += "Message-ID: " + id + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    m += "\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(body.toUtf8());
    m += "--" + boundary + "\r\n";
    m += "Content-Type: application/pdf; name=\"" + name + "\"\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    m += base64Lines(attachment);
    m += "--" + boundary + "--\r\n";
    return m;
}
