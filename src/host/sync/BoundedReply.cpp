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

namespace {

// Follows one reply as it arrives: takes its data up to the cap, stops it past the cap or the time limit,
// and reports once when it has ended. Lives as the reply's child, so it goes with the reply.
class ReplyReader : public QObject {
public:
    ReplyReader(QNetworkReply* reply, int timeoutMs, qint64 maxBytes,
                std::function<void(const BoundedReplyResult&)> done)
        : QObject(reply), m_reply(reply), m_timeoutMs(timeoutMs), m_maxBytes(maxBytes), m_done(std::move(done))
    {
        // The network thread stops taking data from the peer while this much is unread: without it, it
        // buffers whatever arrives, however large, before any check here can run.
        reply->setReadBufferSize(qMin<qint64>(maxBytes + 1, 1024 * 1024));
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > m_maxBytes)
                overTheCap();
        });
        connect(reply, &QIODevice::readyRead, this, [this] { take(); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            // Qt may buffer a POST's answer past the read buffer: stop it as soon as it is over the cap.
            if (received > m_maxBytes)
                overTheCap();
        });
        connect(reply, &QNetworkReply::finished, this, [this] { finish(); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            m_reply->abort();
        });
        m_timer.start(timeoutMs);
        if (reply->isFinished())
            QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    }

private:
    void overTheCap()
    {
        if (m_overCap)
            return;
        m_overCap = true;
        m_reply->abort();
    }
    void take()
    {
        if (m_overCap || m_timedOut)
            return;
        // Checked before the data is taken: what is past the cap is never copied.
        if (m_body.size() + m_reply->bytesAvailable() > m_maxBytes) {
            overTheCap();
            return;
        }
        m_body += m_reply->readAll();
    }
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        take();
        const BoundedReplyResult result = resultOf();
        auto done = std::move(m_done);
        if (done)
            done(result);
    }
    BoundedReplyResult resultOf() const
    {
        BoundedReplyResult result;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.httpStatus = status.isValid() ? status.toInt() : 0;
        if (m_overCap) {
            result.outcome = BoundedReplyResult::TooLarge;
            result.failure = QStringLiteral("answer larger than %1 bytes").arg(m_maxBytes);
            result.error = tooLarge(m_maxBytes);
            return result;
        }
        if (m_timedOut) {
            result.outcome = BoundedReplyResult::TimedOut;
            result.failure = QStringLiteral("no answer within %1 ms").arg(m_timeoutMs);
            return result;
        }
        if (!status.isValid()) {
            result.outcome = BoundedReplyResult::NetworkError;
            result.failure = m_reply->errorString();
            return result;
        }
        // A body shorter than announced is a cut answer, whatever the transport said. A compressed body is
        // counted after decompression, so only an uncompressed one is compared.
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        const bool plain = encoding.isEmpty() || encoding == "identity";
        const bool cut = m_reply->error() == QNetworkReply::RemoteHostClosedError
            || (plain && announced.isValid() && m_body.size() < announced.toLongLong());
        if (cut) {
            result.outcome = BoundedReplyResult::Incomplete;
            result.failure =
                QStringLiteral("answer cut at %1 of %2 bytes").arg(m_body.size()).arg(announced.toLongLong());
            result.error = Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerIncomplete"));
            return result;
        }
        result.outcome = BoundedReplyResult::Complete;
        result.body = m_body;
        return result;
    }

    QNetworkReply* m_reply;
    int m_timeoutMs;
    qint64 m_maxBytes;
    std::function<void(const BoundedReplyResult&)> m_done;
    QTimer m_timer;
    QByteArray m_body;
    bool m_timedOut = false;
    bool m_overCap = false;
    bool m_finished = false;
};

} // namespace

void BoundedReply::readAsync(QNetworkReply* reply, int timeoutMs, qint64 maxBytes,
                             std::function<void(const BoundedReplyResult&)> done)
{
    new ReplyReader(reply, timeoutMs, maxBytes, std::move(done));
}

BoundedReplyResult BoundedReply::read(QNetworkReply* reply, int timeoutMs, qint64 maxBytes)
{
    BoundedReplyResult result;
    bool ended = false;
    QEventLoop loop;
    readAsync(reply, timeoutMs, maxBytes, [&](const BoundedReplyResult& r) {
        result = r;
        ended = true;
        loop.quit();
    });
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}
