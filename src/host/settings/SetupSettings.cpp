/*
 * Exchanges the device's printer list with the back office as JSON. Sending and reading take the
 * same path: printersUrl gives the address or reports that none is configured, BackOfficeRequest
 * makes the call, and `answered` turns a failed exchange into an error for the user. Only reading
 * goes on to look inside the body.
 */
#include "settings/SetupSettings.h"

#include "core/Globals.h"
#include "sync/BackOfficeRequest.h"
#include "sync/BackOfficeSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

// An empty URL means that the error has been set, so callers just return.
QUrl printersUrl(Error* error)
{
    const QUrl base = BackOfficeSettings::baseUrl();
    if (base.isEmpty()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageBackOfficeNotConfigured")));
        return {};
    }
    QUrl url = BackOfficeSettings::endpointUrl(base, QStringLiteral("settings/printers"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("pda"), Globals::sharedSingletonInstance().pda());
    url.setQuery(query);
    return url;
}

bool answered(const BackOfficeAnswer& answer, Error* error)
{
    if (!answer.reached) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageBackOfficeUnreachable"))
                            .withDetail(answer.failure));
        return false;
    }
    // Any status outside 200 to 299 is a failure, redirects included. At most the first 200 bytes
    // of the body go into the detail, which keeps a long error page out of it.
    if (answer.httpStatus < 200 || answer.httpStatus >= 300) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageBackOfficeFailed"), answer.httpStatus)
                            .withArguments({QString::number(answer.httpStatus)})
                            .withDetail(QString::fromUtf8(answer.body.left(200))));
        return false;
    }
    return true;
}

} // namespace

bool SetupSettings::sendPrinterSettings(const QVariantList& printers, Error* error)
{
    // Clears what an earlier call left, so that an error found afterwards belongs to this one.
    setError(error, Error());
    const QUrl url = printersUrl(error);
    if (url.isEmpty())
        return false;
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("printers"), QJsonArray::fromVariantList(printers)}})
            .toJson(QJsonDocument::Compact);
    return answered(BackOfficeRequest::postJson(url, body, BackOfficeSettings::queryTimeoutMilliseconds()), error);
}

QVariantList SetupSettings::getPrinterSettingsWithError(Error* error)
{
    setError(error, Error());
    const QUrl url = printersUrl(error);
    if (url.isEmpty())
        return {};
    const BackOfficeAnswer answer = BackOfficeRequest::get(url, BackOfficeSettings::queryTimeoutMilliseconds());
    if (!answered(answer, error))
        return {};
    const QJsonValue printers = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("printers"));
    // An answer without "printers" counts as an empty list; one where it is present but no array,
    // null included, is an error.
    if (!printers.isArray() && !printers.isUndefined()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messagePrinterListAnswer")));
        return {};
    }
    // JSON has only one kind of number: whole ones come back as the integers the list holds.
    QVariantList list;
    for (const QVariant& entry : printers.toArray().toVariantList()) {
        // Entries that are not objects are passed on unchanged.
        if (entry.typeId() != QMetaType::QVariantMap) {
            list << entry;
            continue;
        }
        QVariantMap map = entry.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // A double equal to its whole part becomes an integer: 9100.0 turns into 9100, while
            // 0.5 stays. Only the entry's own values are converted, not those nested deeper.
            if (it->typeId() == QMetaType::Double && it->toDouble() == double(qint64(it->toDouble())))
                *it = qlonglong(it->toDouble());
        }
        list << map;
    }
    return list;
}
