#include "peers/MisbehavingPeer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

MisbehavingPeer::MisbehavingPeer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

bool MisbehavingPeer::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString MisbehavingPeer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void MisbehavingPeer::sendWithoutEnd(qint64 safetyLimit)
{
    m_endless = true;
    m_limit = safetyLimit;
}

void MisbehavingPeer::sendRawAndClose(const QByteArray& raw)
{
    m_endless = false;
    m_raw = raw;
}

void MisbehavingPeer::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Answers as soon as the request's headers are in; the body (if any) is not needed.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket->property("answered").toBool()) {
            socket->readAll();
            return;
        }
        if (!socket->peek(1 << 16).contains("\r\n\r\n"))
            return;
        socket->readAll();
        socket->setProperty("answered", true);
        if (!m_endless) {
            m_sent += socket->write(m_raw);
            socket->disconnectFromHost();
            return;
        }
        m_sent += socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { sendMore(socket); });
        sendMore(socket);
    });
}

void MisbehavingPeer::sendMore(QTcpSocket* socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > (256 << 10))
        return;
    if (m_sent >= m_limit) {
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    static const QByteArray chunk = QByteArray("10000\r\n") + QByteArray(0x10000, 'x') + QByteArray("\r\n");
    m_sent += socket->write(chunk);
}
