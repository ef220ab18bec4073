/*
 * Reads the [Email] group through a new QSettings on every call to current(), so nothing is cached
 * in this class. current() turns the stored texts into typed values, and both the dictionary and
 * the on/off answer are built from it. The password takes a separate path: readPassword() is given
 * values already read and looks at the password file only when they name a user.
 */
#include "mail/EmailSettings.h"

#include "core/DataFolder.h"
#include "core/SettingsBundle.h"

#include <QFile>
#include <QSettings>

namespace {

const char* const kDemoSender = "receipts@demo.tameio.example";
const char* const kDemoRelay = "smtp://127.0.0.1:18025";

// Seconds may have a fraction: "2.5" gives 2500. A missing value, a text that is no number, 0 and
// negative numbers all give the fallback.
int millisecondsFrom(const QVariant& seconds, int fallbackMs)
{
    bool ok = false;
    const double s = seconds.toDouble(&ok);
    return ok && s > 0 ? int(s * 1000.0) : fallbackMs;
}

} // namespace

EmailSettingsValues EmailSettings::current()
{
    EmailSettingsValues v;
    QSettings ini(SettingsBundle::settingsFile(), QSettings::IniFormat);
    // No group at all is the demo case. The early return leaves the user empty, so no password
    // file is needed, and the time limits at the defaults of the struct.
    if (!ini.childGroups().contains(QStringLiteral("Email"))) {
        v.email = QString::fromLatin1(kDemoSender);
        v.status = 1;
        v.relayUrl = QString::fromLatin1(kDemoRelay);
        return v;
    }
    ini.beginGroup(QStringLiteral("Email"));
    v.email = ini.value(QStringLiteral("email")).toString().trimmed();
    // A missing status counts as on, but a text that is no number becomes 0 and turns mail off.
    v.status = ini.value(QStringLiteral("status"), 1).toInt();
    v.relayUrl = ini.value(QStringLiteral("url")).toString().trimmed();
    v.user = ini.value(QStringLiteral("user")).toString();
    // Only these three words, in upper or lower case, turn STARTTLS on; another word such as "on"
    // leaves it off.
    const QString tls = ini.value(QStringLiteral("starttls")).toString().toLower();
    v.startTls = tls == QLatin1String("true") || tls == QLatin1String("1") || tls == QLatin1String("yes");
    v.connectTimeoutMs = millisecondsFrom(ini.value(QStringLiteral("connectTimeoutSeconds")), 10000);
    v.totalTimeoutMs = millisecondsFrom(ini.value(QStringLiteral("timeoutSeconds")), 60000);
    return v;
}

QVariantMap EmailSettings::getEmailSettingsMutableDictionary()
{
    const EmailSettingsValues v = current();
    // The limits go back to seconds under the names they have in the settings file: 10000 ms is
    // given as 10.0.
    return {{QStringLiteral("email"), v.email},
            {QStringLiteral("status"), v.status},
            {QStringLiteral("url"), v.relayUrl},
            {QStringLiteral("user"), v.user},
            {QStringLiteral("starttls"), v.startTls},
            {QStringLiteral("connectTimeoutSeconds"), v.connectTimeoutMs / 1000.0},
            {QStringLiteral("timeoutSeconds"), v.totalTimeoutMs / 1000.0}};
}

bool EmailSettings::isEnabled()
{
    const EmailSettingsValues v = current();
    return !v.email.isEmpty() && v.status != 0;
}

QString EmailSettings::passwordFile()
{
    return DataFolder::path() + QStringLiteral("/smtp-password");
}

bool EmailSettings::readPassword(const EmailSettingsValues& settings, QString* password, Error* error)
{
    // Cleared first, so that each failure below leaves the caller with an empty password.
    password->clear();
    if (settings.user.isEmpty())
        return true;
    const QString path = passwordFile();
    QFile file(path);
    if (!file.exists()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailPasswordMissing"))
                            .withArguments({path}));
        return false;
    }
    // Anyone but the owner able to read, write or run it: the password may be known, so it is not used.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One shared bit is enough to refuse: mode 0600 passes, 0640 does not, because the group may
    // read.
    if (file.permissions() & others) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailPasswordFileOpen"))
                            .withArguments({path}));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailPasswordMissing"))
                            .withArguments({path})
                            .withDetail(file.errorString()));
        return false;
    }
    QByteArray bytes = file.readAll();
    // An editor often ends the file with a line break that is not part of the password: "abc\r\n"
    // becomes "abc". Spaces are kept.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    *password = QString::fromUtf8(bytes);
    return true;
}
