#include "sync/BoundedReply.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

Error tooLarge(qint64 maxBytes)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerTooLarge"))
        .withArguments({QString::number(qMax<qint64>(1, maxBytes / (1024 * 1024)))});
}

} // namespace

BoundedReplyResult BoundedReply::read(QNetworkReply* reply, int timeoutMs, qint64 maxBytes)
{
    BoundedReplyResult result;
    // The network thread stops taking data from the peer while this much is unread: without it, it
    // buffers whatever arrives, however large, before any check here can run.
    reply->setReadBufferSize(qMin<qint64>(maxBytes + 1, 1024 * 1024));
    QByteArray body;
    bool timedOut = false;
    bool overCap = false;
    auto overTheCap = [&] {
        overCap = true;
        reply->abort();
    };
    auto take = [&] {
        if (overCap)
            return;
        // Checked before the data is taken: what is past the cap is never copied.
        if (body.size() + reply->bytesAvailable() > maxBytes) {
            overTheCap();
            return;
        }
        body += reply->readAll();
    };

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes)
            overTheCap();
    });
    QObject::connect(reply, &QIODevice::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    QObject::disconnect(reply, nullptr, &loop, nullptr);
    if (!overCap && !timedOut)
        take();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.httpStatus = status.isValid() ? status.toInt() : 0;
    if (overCap) {
        result.outcome = BoundedReplyResult::TooLarge;
        result.failure = QStringLiteral("answer larger than %1 bytes").arg(maxBytes);
        result.error = tooLarge(maxBytes);
        return result;
    }
    if (timedOut) {
        result.outcome = BoundedReplyResult::TimedOut;
        result.failure = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        return result;
    }
    if (!status.isValid()) {
        result.outcome = BoundedReplyResult::NetworkError;
        result.failure = reply->errorString();
        return result;
    }
    // A body shorter than announced is a cut answer, whatever the transport said. A compressed body is
    // counted after decompression, so only an uncompressed one is compared.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool plain = encoding.isEmpty() || encoding == "identity";
    const bool cut = reply->error() == QNetworkReply::RemoteHostClosedError
        || (plain && announced.isValid() && body.size() < announced.toLongLong());
    if (cut) {
        result.outcome = BoundedReplyResult::Incomplete;
        result.failure = QStringLiteral("answer cut at %1 of %2 bytes").arg(body.size()).arg(announced.toLongLong());
        result.error = Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerIncomplete"));
        return result;
    }
    result.outcome = BoundedReplyResult::Complete;
    result.body = body;
    return result;
}
