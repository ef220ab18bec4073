/*
 * Builds statements for the back office, posts them and turns the answer into rows of texts. A
 * call passes through one function: address, POST, then checks in a fixed order (reached, the
 * peer's own error text, HTTP status, shape of the answer) before rows are read. Each failed check
 * sets the error and returns an empty list. An empty list is also a valid answer, so callers tell
 * the two apart by the error, which is left untouched on success.
 */
#include "sync/JSON.h"

#include "sync/BackOfficeRequest.h"
#include "sync/SyncLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kBackOfficeDomain = QStringLiteral("BackOffice");

Error keyError(const QString& key, const QStringList& arguments = {})
{
    return Error::errorWithTranslationKey(key, 0, kBackOfficeDomain).withArguments(arguments);
}

// A peer may echo what it was sent; the key must not reach the user or the log through it.
QString withoutSecret(QString text)
{
    const QString key = QString::fromUtf8(BackOfficeSettings::apiKey());
    // An empty search text would match at every position and fill the message with asterisks.
    if (!key.isEmpty())
        text.replace(key, QStringLiteral("***"));
    return text;
}

QString cellText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        // Goes through QVariant because QJsonValue::toString() gives an empty text for a number.
        return v.toVariant().toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString();
    }
}

} // namespace

QString JSON::getQuerySyntaxForProcedure(const QString& procedureName)
{
    return QStringLiteral("EXEC ") + procedureName.trimmed();
}

QString JSON::quoteSqlLiteral(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString JSON::statementForSending(const QString& text)
{
    // Never destroyed: remote queries are sent from worker threads.
    static const auto* leadingComma = new QRegularExpression(
        QStringLiteral("^(\\s*EXEC\\s+[A-Za-z0-9_.\\[\\]]+)\\s*,\\s*"), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The pattern is anchored at the start, so just the comma after the procedure name goes; later
    // commas, also those inside values, stay. A statement without parameters is left as it is.
    out.replace(*leadingComma, QStringLiteral("\\1 "));
    return out;
}

QList<QStringList> JSON::getStatementsForQuery(const QString& text, Error* error)
{
    return getStatementsForQueryAndUrlType(text, JSON_URL_DEFAULT, error);
}

QList<QStringList> JSON::getStatementsForQueryAndUrlType(const QString& text, int urlType, Error* error)
{
    const QUrl base = BackOfficeSettings::baseUrl(urlType);
    if (base.isEmpty()) {
        setError(error, keyError(QStringLiteral("alertMessageBackOfficeNotConfigured")));
        return {};
    }
    const QUrl url = BackOfficeSettings::endpointUrl(base, QStringLiteral("query"));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("statement"), statementForSending(text)}}).toJson(QJsonDocument::Compact);
    const BackOfficeAnswer answer = BackOfficeRequest::postJson(url, body, BackOfficeSettings::queryTimeoutMilliseconds());
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo);
    if (!answer.reached) {
        qCWarning(lcSync) << "back office unreachable:" << where << withoutSecret(answer.failure);
        // The request's own error is preferred; the general text stands in when it has none.
        const Error base = answer.failureError ? answer.failureError
                                               : keyError(QStringLiteral("alertMessageBackOfficeUnreachable"));
        Error failure = Error(base).withDetail(withoutSecret(answer.failure));
        // Marks the error so that a caller can tell a timeout from other connection failures.
        if (answer.timedOut)
            failure.applyCustomInfoObject(true, BackOfficeTimedOutInfoKey);
        setError(error, failure);
        return {};
    }

    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &parse);
    // Text that is not JSON gives an empty object here, so the lookups below find nothing and the
    // later checks decide.
    const QJsonObject object = doc.object();
    const QJsonValue remoteError = object.value(QStringLiteral("error"));
    // Read before the HTTP status: a 500 with {"error": "No such item"} reports that text, not the
    // number, and a 200 carrying an error still fails.
    if (remoteError.isString() && !remoteError.toString().isEmpty()) {
        const QString message = withoutSecret(remoteError.toString());
        qCWarning(lcSync) << "back office error:" << where << answer.httpStatus << message;
        setError(error, Error::errorWithText(message, answer.httpStatus, kBackOfficeDomain));
        return {};
    }
    if (answer.httpStatus < 200 || answer.httpStatus > 299) {
        qCWarning(lcSync) << "back office failed:" << where << answer.httpStatus;
        setError(error, keyError(QStringLiteral("alertMessageBackOfficeFailed"), {QString::number(answer.httpStatus)}));
        return {};
    }
    const QJsonValue rowsValue = object.value(QStringLiteral("rows"));
    if (parse.error != QJsonParseError::NoError || !doc.isObject() || !rowsValue.isArray()) {
        qCWarning(lcSync) << "back office answer unreadable:" << where
                          << (parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("no rows"));
        setError(error, keyError(QStringLiteral("alertMessageBackOfficeInvalidAnswer")));
        return {};
    }

    QList<QStringList> rows;
    for (const QJsonValue& row : rowsValue.toArray()) {
        if (!row.isArray())
            continue;
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            // Null, list and object cells are dropped, so a row may hold fewer cells than were
            // sent. Cells are to be found by the name before "[:]", not by position.
            if (cell.isString() || cell.isDouble() || cell.isBool())
                cells << cellText(cell);
        }
        rows << cells;
    }
    return rows;
}
