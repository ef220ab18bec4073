#include "sync/BackOfficeRequest.h"

#include "sync/BackOfficeSettings.h"
#include "sync/BoundedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

BackOfficeAnswer run(const QUrl& url, const QByteArray* json, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    const QByteArray key = BackOfficeSettings::apiKey();
    if (!key.isEmpty())
        request.setRawHeader("X-Api-Key", key);

    QNetworkReply* reply = nullptr;
    if (json) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply = manager.post(request, *json);
    } else {
        reply = manager.get(request);
    }

    const BoundedReplyResult read = BoundedReply::read(reply, timeoutMs, BackOfficeSettings::maxAnswerBytes());
    BackOfficeAnswer answer;
    if (read.isComplete()) {
        answer.reached = true;
        answer.httpStatus = read.httpStatus;
        answer.body = read.body;
    } else {
        answer.failure = read.failure;
        answer.failureError = read.error;
    }
    delete reply;
    return answer;
}

} // namespace

BackOfficeAnswer BackOfficeRequest::get(const QUrl& url, int timeoutMs)
{
    return run(url, nullptr, timeoutMs);
}

BackOfficeAnswer BackOfficeRequest::postJson(const QUrl& url, const QByteArray& json, int timeoutMs)
{
    return run(url, &json, timeoutMs);
}
