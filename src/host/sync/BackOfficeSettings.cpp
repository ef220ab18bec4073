#include "sync/BackOfficeSettings.h"

#include "core/NumericSetting.h"
#include "core/SettingsBundle.h"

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
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

QUrl BackOfficeSettings::baseUrl(int urlType)
{
    if (urlType == JSON_URL_REPORT) {
        const QUrl report = readUrl(ReportUrlKey);
        if (!report.isEmpty())
            return report;
    }
    return readUrl(UrlKey);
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
    return int(NumericSetting::readDouble(TimeoutKey, 15, 0.1, 3600) * 1000);
}

qint64 BackOfficeSettings::maxAnswerBytes()
{
    return qint64(NumericSetting::readInt(MaxAnswerMegabytesKey, 64, 1, 4096)) * 1024 * 1024;
}
