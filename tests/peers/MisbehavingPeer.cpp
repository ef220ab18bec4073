/*
 * Gives HTTP clients awkward answers from a thread of its own: none at all, raw bytes then a
 * close, the same bytes dripped one at a time, or a chunked body that runs on. The caller's thread
 * sets the behaviour under m_mutex, and serve looks at it once a request has arrived whole. For
 * the long body, sendMore is called again each time the socket reports bytes written.
 */
#include "peers/MisbehavingPeer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

MisbehavingPeer::MisbehavingPeer(QObject* parent)
    : QObject(parent)
{
}

MisbehavingPeer::~MisbehavingPeer()
{
    if (!m_thread)
        return;
    // The server and its sockets end in their own thread.
    QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    // The blocking call above needs this thread's event loop, so the loop ends only after it. The
    // destructor must run on another thread, or that call would wait for itself.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool MisbehavingPeer::start()
{
    m_thread = new QThread;
    m_thread->start();
    // Has no parent, since an object with a parent cannot be moved to another thread.
    m_server = new QTcpServer;
    m_server->moveToThread(m_thread);
    bool listening = false;
    // Blocks until the lambda has run, so m_port is set when start() returns and the reference to
    // the local flag stays valid.
    QMetaObject::invokeMethod(
        m_server,
        [this, &listening] {
            connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection())
                    serve(socket);
            });
            listening = m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

QString MisbehavingPeer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void MisbehavingPeer::sendWithoutEnd(qint64 safetyLimit)
{
    QMutexLocker lock(&m_mutex);
    m_endless = true;
    m_limit = safetyLimit;
}

void MisbehavingPeer::sendRawAndClose(const QByteArray& raw)
{
    QMutexLocker lock(&m_mutex);
    m_endless = false;
    m_hold = false;
    m_raw = raw;
    m_dripMs = 0;
}

void MisbehavingPeer::holdWithoutAnswer()
{
    QMutexLocker lock(&m_mutex);
    m_endless = false;
    m_hold = true;
}

void MisbehavingPeer::dripRawAndClose(const QByteArray& raw, int intervalMs)
{
    QMutexLocker lock(&m_mutex);
    m_endless = false;
    m_hold = false;
    m_raw = raw;
    m_dripMs = intervalMs;
}

void MisbehavingPeer::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Answers as soon as the request's headers are in; the body (if any) is not needed.
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // One answer per connection: later bytes are read only to be thrown away.
        if (socket->property("answered").toBool()) {
            socket->readAll();
            return;
        }
        // The whole request first (headers and the body they announce), as an ordinary server reads it.
        const QByteArray head = socket->peek(1 << 16);
        // Peeking took nothing out of the socket, so each readyRead looks at the request from its
        // first byte again.
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qint64 length = 0;
        // Splitting at '\n' leaves a '\r' on the line, which trimmed() removes: "Content-Length:
        // 20\r" gives 20.
        for (const QByteArray& line : head.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (socket->bytesAvailable() < end + 4 + length)
            return;
        socket->readAll();
        socket->setProperty("answered", true);
        ++m_taken;
        QMutexLocker lock(&m_mutex);
        if (m_hold)
            return;
        if (!m_endless && m_dripMs > 0) {
            // Being the socket's child, the timer ends with it if the client leaves early. The
            // bytes are a copy, so a new setting does not alter a drip under way.
            auto* timer = new QTimer(socket);
            auto left = std::make_shared<QByteArray>(m_raw);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, left] {
                // The close takes a tick of its own: 3 bytes at 10 ms go out at about 10, 20 and
                // 30 ms, and the socket closes at 40.
                if (left->isEmpty()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                m_sent += socket->write(left->left(1));
                left->remove(0, 1);
            });
            timer->start(m_dripMs);
            return;
        }
        if (!m_endless) {
            m_sent += socket->write(m_raw);
            socket->disconnectFromHost();
            return;
        }
        m_sent += socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        // sendMore locks the same mutex, so holding it here would deadlock on a non-recursive one.
        lock.unlock();
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { sendMore(socket); });
        sendMore(socket);
    });
}

void MisbehavingPeer::sendMore(QTcpSocket* socket)
{
    // Stops queuing while more than 256 KiB wait, so a client that reads slowly does not make
    // memory grow; the next bytesWritten tries again.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > (256 << 10))
        return;
    QMutexLocker lock(&m_mutex);
    // m_sent adds up over all connections and includes headers and chunk framing, so the limit is
    // not per answer. Once it is reached, the zero-length chunk ends the body properly.
    if (m_sent.load() >= m_limit) {
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Chunk sizes are written in hex: 10000 is 65536 bytes of body.
    static const QByteArray chunk = QByteArray("10000\r\n") + QByteArray(0x10000, 'x') + QByteArray("\r\n");
    m_sent += socket->write(chunk);
}
