#include "sync/BoundedReply.h"

#include <QEventLoop>
#include <QMutex>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>


namespace {

// What waits unread on the socket at most, and the longest head or chunk-size line taken from a peer.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxChunkLineBytes = 1024;

QMutex trustMutex;
QList<QSslCertificate> trustedInstead;

Error tooLarge(qint64 maxBytes)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerTooLarge"))
        .withArguments({QString::number(qMax<qint64>(1, maxBytes / (1024 * 1024)))});
}

// One request on a connection of its own: writes it, parses the answer as it arrives and reports once.
// Deletes itself after reporting unless its owner said otherwise.
class PeerExchange : public QObject {
public:
    PeerExchange(const PeerRequest& request, int timeoutMs, qint64 maxBytes, QObject* context,
                 std::function<void(const BoundedReplyResult&)> done)
        : m_request(request), m_timeoutMs(timeoutMs), m_maxBytes(maxBytes), m_context(context),
          m_hasContext(context != nullptr), m_done(std::move(done))
    {
    }

    void setDeletesItself(bool deletes) { m_deletesItself = deletes; }

    void start()
    {
        const QUrl& url = m_request.url;
        const QString scheme = url.scheme().toLower();
        const bool tls = scheme == QLatin1String("https");
        if (!url.isValid() || url.host().isEmpty() || (!tls && scheme != QLatin1String("http"))) {
            failLater(QStringLiteral("not an http(s) address"));
            return;
        }
        if (tls && !QSslSocket::supportsSsl()) {
            failLater(QStringLiteral("TLS is not available on this device"));
            return;
        }
        m_socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
        m_socket->setReadBufferSize(kSocketBufferBytes);
        connect(m_socket, &QIODevice::readyRead, this, [this] { readAvailable(); });
        connect(m_socket, &QAbstractSocket::disconnected, this, [this] { peerClosed(); });
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                peerClosed();
            else
                transportFailed(m_socket->errorString());
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            end(BoundedReplyResult::TimedOut, QStringLiteral("no answer within %1 ms").arg(m_timeoutMs));
        });
        m_timer.start(m_timeoutMs);

        const quint16 port = quint16(url.port(tls ? 443 : 80));
        if (tls) {
            auto* ssl = static_cast<QSslSocket*>(m_socket);
            {
                QMutexLocker lock(&trustMutex);
                if (!trustedInstead.isEmpty()) {
                    QSslConfiguration configuration = ssl->sslConfiguration();
                    configuration.setCaCertificates(trustedInstead);
                    ssl->setSslConfiguration(configuration);
                }
            }
            connect(ssl, &QSslSocket::encrypted, this, [this] { writeRequest(); });
            ssl->connectToHostEncrypted(url.host(), port);
        } else {
            connect(m_socket, &QAbstractSocket::connected, this, [this] { writeRequest(); });
            m_socket->connectToHost(url.host(), port);
        }
    }

private:
    enum class Stage { Head, Body, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailers, Ended };

    void writeRequest()
    {
        const QUrl& url = m_request.url;
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        if (url.port() != -1)
            host += ':' + QByteArray::number(url.port());

        QByteArray head = m_request.verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (const auto& header : m_request.headers) {
            const QByteArray name = header.first.toLower();
            if (name == "host" || name == "content-length" || name == "connection")
                continue;
            head += header.first + ": " + header.second + "\r\n";
        }
        if (!m_request.body.isEmpty() || m_request.verb != "GET")
            head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head + m_request.body);
    }

    void readAvailable()
    {
        while (m_stage != Stage::Ended && m_socket && m_socket->bytesAvailable() > 0) {
            m_in += m_socket->read(kSocketBufferBytes);
            parse();
        }
    }

    void parse()
    {
        for (;;) {
            switch (m_stage) {
            case Stage::Head:
                if (!parseHead())
                    return;
                break;
            case Stage::Body: {
                const qint64 take = qMin<qint64>(m_expected - m_body.size(), m_in.size());
                m_body += m_in.left(take);
                m_in.remove(0, take);
                if (m_body.size() == m_expected)
                    complete();
                return;
            }
            case Stage::UntilClose:
                if (!takeBody(m_in.size()))
                    return;
                m_in.clear();
                return;
            case Stage::ChunkSize: {
                const qsizetype eol = m_in.indexOf("\r\n");
                if (eol < 0) {
                    if (m_in.size() > kMaxChunkLineBytes)
                        protocolError(QStringLiteral("chunk size line too long"));
                    return;
                }
                QByteArray line = m_in.left(eol);
                m_in.remove(0, eol + 2);
                const qsizetype extension = line.indexOf(';');
                if (extension >= 0)
                    line.truncate(extension);
                bool ok = false;
                const qint64 size = line.trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0) {
                    protocolError(QStringLiteral("bad chunk size"));
                    return;
                }
                if (size == 0) {
                    m_stage = Stage::Trailers;
                    break;
                }
                // Stopped on the announcement, before any of the chunk is read.
                if (m_body.size() + size > m_maxBytes) {
                    overTheCap();
                    return;
                }
                m_chunkLeft = size;
                m_stage = Stage::ChunkData;
                break;
            }
            case Stage::ChunkData: {
                const qint64 take = qMin<qint64>(m_chunkLeft, m_in.size());
                m_body += m_in.left(take);
                m_in.remove(0, take);
                m_chunkLeft -= take;
                if (m_chunkLeft > 0)
                    return;
                m_stage = Stage::ChunkEnd;
                break;
            }
            case Stage::ChunkEnd:
                if (m_in.size() < 2)
                    return;
                if (!m_in.startsWith("\r\n")) {
                    protocolError(QStringLiteral("chunk not followed by CRLF"));
                    return;
                }
                m_in.remove(0, 2);
                m_stage = Stage::ChunkSize;
                break;
            case Stage::Trailers: {
                const qsizetype eol = m_in.indexOf("\r\n");
                if (eol < 0) {
                    if (m_in.size() > kMaxHeadBytes)
                        protocolError(QStringLiteral("trailers too long"));
                    return;
                }
                m_in.remove(0, eol + 2);
                if (eol == 0)
                    complete();
                else
                    break;
                return;
            }
            case Stage::Ended:
                return;
            }
        }
    }

    // True when the head was taken (the stage moved on); false to wait for more.
    bool parseHead()
    {
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > kMaxHeadBytes) {
                m_stage = Stage::Ended;
                finishWith(BoundedReplyResult::TooLarge, QStringLiteral("answer head larger than %1 bytes").arg(kMaxHeadBytes),
                           tooLarge(m_maxBytes));
            }
            return false;
        }
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        m_in.remove(0, end + 4);
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        bool ok = false;
        const int code = status.value(1).toInt(&ok);
        if (!status.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
            protocolError(QStringLiteral("not an HTTP answer"));
            return false;
        }
        if (code < 200)
            return true; // an interim answer (100 Continue): the real one follows
        m_status = code;

        bool chunked = false;
        qint64 length = -1;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding") {
                chunked = value.toLower().endsWith("chunked");
            } else if (name == "content-length") {
                bool valid = false;
                const qint64 announced = value.toLongLong(&valid);
                if (!valid || announced < 0 || (length >= 0 && announced != length)) {
                    protocolError(QStringLiteral("bad Content-Length"));
                    return false;
                }
                length = announced;
            }
        }
        if (m_request.verb == "HEAD" || code == 204 || code == 304) {
            complete();
            return false;
        }
        if (chunked) {
            m_stage = Stage::ChunkSize;
        } else if (length >= 0) {
            if (length > m_maxBytes) {
                overTheCap();
                return false;
            }
            m_expected = length;
            if (length == 0) {
                complete();
                return false;
            }
            m_stage = Stage::Body;
        } else {
            m_stage = Stage::UntilClose;
        }
        return true;
    }

    // Adds `count` bytes of m_in to the body unless that passes the cap.
    bool takeBody(qsizetype count)
    {
        if (m_body.size() + count > m_maxBytes) {
            overTheCap();
            return false;
        }
        m_body += m_in.left(count);
        return true;
    }

    void peerClosed()
    {
        if (m_stage == Stage::Ended || !m_socket)
            return;
        // What is still on the socket belongs to the answer.
        readAvailable();
        if (m_stage == Stage::Ended)
            return;
        if (m_stage == Stage::UntilClose) {
            complete();
            return;
        }
        if (m_stage == Stage::Head && m_status == 0) {
            end(BoundedReplyResult::NetworkError, QStringLiteral("the peer closed without an answer"));
            return;
        }
        cut();
    }

    void transportFailed(const QString& why)
    {
        if (m_stage == Stage::Ended)
            return;
        if (m_status != 0) {
            cut(); // the answer had begun: it is cut, not missing
            return;
        }
        end(BoundedReplyResult::NetworkError, why);
    }

    void cut()
    {
        const QString why = m_expected >= 0
            ? QStringLiteral("answer cut at %1 of %2 bytes").arg(m_body.size()).arg(m_expected)
            : QStringLiteral("answer cut at %1 bytes").arg(m_body.size());
        finishWith(BoundedReplyResult::Incomplete, why,
                   Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerIncomplete")));
    }

    void protocolError(const QString& why)
    {
        if (m_status != 0)
            cut();
        else
            end(BoundedReplyResult::NetworkError, why);
    }

    void overTheCap()
    {
        finishWith(BoundedReplyResult::TooLarge, QStringLiteral("answer larger than %1 bytes").arg(m_maxBytes),
                   tooLarge(m_maxBytes));
    }

    void complete()
    {
        BoundedReplyResult result;
        result.outcome = BoundedReplyResult::Complete;
        result.httpStatus = m_status;
        result.body = m_body;
        report(result);
    }

    void end(BoundedReplyResult::Outcome outcome, const QString& why)
    {
        finishWith(outcome, why, Error());
    }

    void finishWith(BoundedReplyResult::Outcome outcome, const QString& why, const Error& error)
    {
        BoundedReplyResult result;
        result.outcome = outcome;
        result.httpStatus = m_status;
        result.failure = why;
        result.error = error;
        report(result);
    }

    void failLater(const QString& why)
    {
        QMetaObject::invokeMethod(this, [this, why] { end(BoundedReplyResult::NetworkError, why); },
                                  Qt::QueuedConnection);
    }

    void report(const BoundedReplyResult& result)
    {
        if (m_reported)
            return;
        m_reported = true;
        m_stage = Stage::Ended;
        m_timer.stop();
        m_in.clear();
        m_body.clear();
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
        }
        auto done = std::move(m_done);
        const bool contextGone = m_hasContext && !m_context;
        if (m_deletesItself)
            deleteLater();
        if (done && !contextGone)
            done(result);
    }

    PeerRequest m_request;
    int m_timeoutMs;
    qint64 m_maxBytes;
    QPointer<QObject> m_context;
    bool m_hasContext;
    std::function<void(const BoundedReplyResult&)> m_done;
    QAbstractSocket* m_socket = nullptr;
    QTimer m_timer;
    Stage m_stage = Stage::Head;
    QByteArray m_in;
    QByteArray m_body;
    int m_status = 0;
    qint64 m_expected = -1;
    qint64 m_chunkLeft = 0;
    bool m_reported = false;
    bool m_deletesItself = true;
};

} // namespace

void BoundedReply::sendAsync(const PeerRequest& request, int timeoutMs, qint64 maxBytes, QObject* context,
                             std::function<void(const BoundedReplyResult&)> done)
{
    auto* exchange = new PeerExchange(request, timeoutMs, maxBytes, context, std::move(done));
    exchange->start();
}

BoundedReplyResult BoundedReply::send(const PeerRequest& request, int timeoutMs, qint64 maxBytes)
{
    BoundedReplyResult result;
    bool ended = false;
    QEventLoop loop;
    // Owned here: a thread that waits this way may have no event loop of its own to delete it later.
    PeerExchange exchange(request, timeoutMs, maxBytes, nullptr, [&](const BoundedReplyResult& r) {
        result = r;
        ended = true;
        loop.quit();
    });
    exchange.setDeletesItself(false);
    exchange.start();
    if (!ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

void BoundedReply::trustCertificates(const QByteArray& pem)
{
    QMutexLocker lock(&trustMutex);
    trustedInstead += QSslCertificate::fromData(pem, QSsl::Pem);
}
