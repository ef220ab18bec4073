/*
 * Writes the mail group of the settings file and takes base64 parts out of a raw message by plain
 * text search, without a MIME parser. The PDF and text readers both go through the same search and
 * differ in the content type they pass.
 */
#include "support/MailRelay.h"

#include "core/SettingsBundle.h"

#include <QSettings>

void MailRelay::useRelay(const QString& url, int status, const QString& email, int timeoutSeconds)
{
    QSettings ini(SettingsBundle::settingsFile(), QSettings::IniFormat);
    // Clears the whole group first, so no key from an earlier call survives beside the four set
    // below.
    ini.remove(QStringLiteral("Email"));
    ini.setValue(QStringLiteral("Email/email"), email);
    ini.setValue(QStringLiteral("Email/status"), status);
    ini.setValue(QStringLiteral("Email/url"), url);
    ini.setValue(QStringLiteral("Email/timeoutSeconds"), timeoutSeconds);
    ini.sync();
}

QByteArray MailRelay::decodedPart(const QByteArray& message, const QByteArray& contentType)
{
    // The Maildir file keeps LF line ends; every part of ours is base64.
    QByteArray m = message;
    m.replace("\r\n", "\n");
    const qsizetype at = m.indexOf("Content-Type: " + contentType);
    if (at < 0)
        return {};
    // The body lies between the blank line that ends the part's headers and the next boundary
    // line; start + 2 steps over the two newlines.
    const qsizetype start = m.indexOf("\n\n", at);
    const qsizetype end = m.indexOf("\n--", start);
    if (start < 0 || end < 0)
        return {};
    return QByteArray::fromBase64(m.mid(start + 2, end - start - 2).replace("\n", ""));
}

QByteArray MailRelay::pdfAttachment(const QByteArray& message)
{
    return decodedPart(message, "application/pdf");
}

QString MailRelay::text(const QByteArray& message)
{
    return QString::fromUtf8(decodedPart(message, "text/plain"));
}
