#include "sync/BackOfficeRequest.h"

#include "sync/BackOfficeSettings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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

    bool timedOut = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    BackOfficeAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut || !status.isValid()) {
        answer.failure = timedOut ? QStringLiteral("no answer within %1 ms").arg(timeoutMs) : reply->errorString();
    } else {
        answer.reached = true;
        answer.httpStatus = status.toInt();
        answer.body = reply->readAll();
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
