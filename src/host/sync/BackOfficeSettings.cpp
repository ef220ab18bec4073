/*
 * Reads the back office's address, key and limits from the settings at each call, so a change
 * counts from the next request. Asking for the main address also records that the device now works
 * with a shop's back office, which may run a callback.
 */
#include "sync/BackOfficeSettings.h"

#include "core/NumericSetting.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/DeviceRole.h"

namespace {

QUrl readUrl(const QString& key)
{
    const QString text = SettingsBundle::readFromSettingsValueForKey(key).toString().trimmed();
    if (text.isEmpty())
        return {};
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // Trailing slashes go because endpointUrl adds its own: "/api/" becomes "/api", and then
    // "/api/settings/printers".
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

std::function<void()>& shopBackOfficeFirstUse()
{
    static std::function<void()> done;
    return done;
}

// Records the device as a shop's when a back office other than the demo's is used. A read of one kept
// statement next to a request to a peer; a write only when the recorded role changes.
void noteBackOfficeInUse(const QUrl& url)
{
    if (url.isEmpty() || BackOfficeSettings::isDemo(url.toString()))
        return;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    // A role not yet recorded counts as demo, so the first use is written down. Once the shop role
    // is stored, later calls end here and the callback is not run again.
    if (!DeviceRole::recordedDemo(db, &e).value_or(true) || e)
        return;
    if (DeviceRole::recordDemo(db, false, &e) && shopBackOfficeFirstUse())
        shopBackOfficeFirstUse()();
}

} // namespace

QUrl BackOfficeSettings::baseUrl(int urlType)
{
    // An empty or unusable report address falls back to the main one.
    if (urlType == JSON_URL_REPORT) {
        const QUrl report = readUrl(ReportUrlKey);
        if (!report.isEmpty())
            return report;
    }
    const QUrl url = readUrl(UrlKey);
    noteBackOfficeInUse(url);
    return url;
}

void BackOfficeSettings::setShopBackOfficeFirstUse(std::function<void()> done)
{
    shopBackOfficeFirstUse() = std::move(done);
}

QUrl BackOfficeSettings::endpointUrl(const QUrl& base, const QString& endpoint)
{
    QUrl url = base;
    url.setPath(base.path() + QLatin1Char('/') + endpoint);
    return url;
}

QByteArray BackOfficeSettings::apiKey()
{
    return SettingsBundle::readFromSettingsValueForKey(ApiKeyKey).toString().trimmed().toUtf8();
}

int BackOfficeSettings::queryTimeoutMilliseconds()
{
    // Seconds may have a fraction: 0.1 gives 100 ms, the default 15 gives 15000.
    return int(NumericSetting::readDouble(TimeoutKey, 15, 0.1, 3600) * 1000);
}

qint64 BackOfficeSettings::maxAnswerBytes()
{
    // Widened before multiplying, since 4096 megabytes are 4294967296 bytes, too many for a 32-bit
    // int.
    return qint64(NumericSetting::readInt(MaxAnswerMegabytesKey, 64, 1, 4096)) * 1024 * 1024;
}
