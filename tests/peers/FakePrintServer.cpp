#include "FakePrintServer.h"

#include <QTcpServer>
#include <QTcpSocket>

FakePrintServer::FakePrintServer() : m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray& line : buffer->left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (buffer->size() < end + 4 + length)
                    return;
                m_bodies << buffer->mid(end + 4, length);
                buffer->clear();
                if (m_mode == Silent)
                    return;
                const QByteArray body = m_mode == Answer200 ? QByteArray("{\"ok\":true}") : m_errorText;
                const QByteArray status = m_mode == Answer200 ? "200 OK" : "500 Internal Server Error";
                socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FakePrintServer::~FakePrintServer() = default;

bool FakePrintServer::start(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString FakePrintServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/print").arg(m_server->serverPort());
}

void FakePrintServer::setMode(Mode mode, const QByteArray& errorText)
{
    m_mode = mode;
    m_errorText = errorText;
}
