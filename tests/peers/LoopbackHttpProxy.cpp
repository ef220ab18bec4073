#include "peers/LoopbackHttpProxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// Lives on the proxy's thread.
class LoopbackHttpProxy::Server : public QTcpServer {
public:
    explicit Server(LoopbackHttpProxy* owner)
        : m_owner(owner)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection())
                serve(client);
        });
    }

private:
    // Handles the first head of a connection only. Once "carrying" is set this handler stands
    // aside, and later bytes go through the relay unparsed and unrecorded.
    void serve(QTcpSocket* client)
    {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, client, [this, client] {
            if (client->property("carrying").toBool())
                return;
            // Peeking leaves the bytes in the socket, so an incomplete head is simply looked at
            // again on the next read.
            const QByteArray head = client->peek(1 << 16);
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            client->setProperty("carrying", true);
            const qsizetype lineEnd = head.indexOf("\r\n");
            const QList<QByteArray> words = head.left(lineEnd).split(' ');
            const QByteArray method = words.value(0);
            const QByteArray target = words.value(1);
            // Recorded before the address check, so refused requests are listed as well.
            m_owner->record(QString::fromLatin1(method + ' ' + target));

            const bool tunnel = method == "CONNECT";
            // A CONNECT target is only host and port; the leading "//" makes QUrl read it as an
            // authority instead of a scheme.
            const QUrl address(tunnel ? "//" + QString::fromLatin1(target) : QString::fromLatin1(target));
            // The port must be written out, as QUrl gives -1 when there is none.
            if (address.host() != QLatin1String("127.0.0.1") || address.port() <= 0) {
                client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            QByteArray forward;
            if (tunnel) {
                // Drops the head with its 4 closing bytes; what follows already belongs to the
                // tunnel.
                client->read(end + 4);
            } else {
                // The request goes on in origin form, the rest of what came with it after it.
                QByteArray path = address.path(QUrl::FullyEncoded).toLatin1();
                if (address.hasQuery())
                    path += '?' + address.query(QUrl::FullyEncoded).toLatin1();
                // Removes the request line but not its line break, which then ends the rewritten
                // line. Path /a with query b=1 goes on as "/a?b=1"; an empty path becomes "/".
                client->read(lineEnd);
                forward = method + ' ' + (path.isEmpty() ? QByteArray("/") : path) + ' ' + words.value(2)
                    + client->readAll();
            }
            carry(client, quint16(address.port()), tunnel, forward);
        });
    }

    void carry(QTcpSocket* client, quint16 port, bool tunnel, const QByteArray& forward)
    {
        // A child of the client socket, so it is destroyed with it at the latest.
        auto* upstream = new QTcpSocket(client);
        QPointer<QTcpSocket> peer(upstream);
        connect(upstream, &QTcpSocket::connected, client, [client, upstream, tunnel, forward] {
            // From now on the client may have received bytes, so a later error must not put a 502
            // into the stream.
            client->setProperty("answered", true);
            if (tunnel)
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            else
                upstream->write(forward);
            // Sends what arrived while connecting, after the forwarded head. The relay is
            // connected only now, so the order of bytes is kept.
            if (client->bytesAvailable() > 0)
                upstream->write(client->readAll());
            connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(upstream, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError) {
            if (client->state() == QAbstractSocket::ConnectedState && !client->property("answered").toBool())
                client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            client->disconnectFromHost();
        });
        // The QPointer guards against an upstream socket that is already gone.
        connect(client, &QTcpSocket::disconnected, upstream, [peer] {
            if (peer)
                peer->disconnectFromHost();
        });
        upstream->connectToHost(QHostAddress::LocalHost, port);
    }

    LoopbackHttpProxy* m_owner;
};

// The server records through its owner pointer, so it must stop before the list and mutex go.
LoopbackHttpProxy::~LoopbackHttpProxy()
{
    m_serving.stop();
}

// Port 0 lets the system choose, so url() is of use only after this succeeds.
bool LoopbackHttpProxy::start()
{
    return m_serving.start(new Server(this), QStringLiteral("LoopbackHttpProxy"), 0);
}

QString LoopbackHttpProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_serving.port());
}

QStringList LoopbackHttpProxy::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Called on the proxy's thread while requests() may be copying the list on another.
void LoopbackHttpProxy::record(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(line);
}
