/*
 * Takes web print requests on loopback, keeps their bodies and answers as the chosen mode says.
 * Each connection gathers bytes in its own buffer until a request is complete; the body is then
 * stored, filed if a folder is set, and answered. All of it runs in the owner's event loop without
 * locks, so a client that blocks that thread while waiting gets no answer.
 */
#include "FakePrintServer.h"

#include "peers/LoopbackHttpRequest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

FakePrintServer::FakePrintServer() : m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // Shared with the lambda below, so the buffer lives as long as the socket's connection
            // to it.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                LoopbackHttpRequest request;
                if (!LoopbackHttpRequest::takeFrom(*buffer, &request))
                    return;
                // Stored before the mode is looked at, so Silent keeps and files the body too.
                // Neither method nor path is checked here.
                m_bodies << request.body;
                fileBody(request.body);
                buffer->clear();
                if (m_mode == Silent)
                    return;
                const QByteArray body = m_mode == Answer200 ? QByteArray("{\"ok\":true}") : m_errorText;
                const QByteArray status = m_mode == Answer200 ? "200 OK" : "500 Internal Server Error";
                socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // One request per connection: the answer announces the close, and pending bytes
                // are still written before the socket ends.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FakePrintServer::~FakePrintServer() = default;

// Does nothing without a folder, and a failed write goes unreported, so filing never changes the
// answer.
void FakePrintServer::fileBody(const QByteArray& body) const
{
    if (m_filingFolder.isEmpty() || !QDir().mkpath(m_filingFolder))
        return;
    const QString name = QStringLiteral("%1-%2.json")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
                             .arg(m_bodies.size());
    QFile file(QDir(m_filingFolder).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(body);
}

bool FakePrintServer::start(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString FakePrintServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/print").arg(m_server->serverPort());
}

// Replaces the text as well: leaving it out makes the next 500 answers empty.
void FakePrintServer::setMode(Mode mode, const QByteArray& errorText)
{
    m_mode = mode;
    m_errorText = errorText;
}
