/*
 * Runs a QTcpServer on a thread of its own: start() hands it over and listens there, stop()
 * deletes it there before ending the thread.
 */
#include "peers/PeerServerThread.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

bool PeerServerThread::start(QTcpServer* server, const QString& name, quint16 port)
{
    m_thread = new QThread;
    m_thread->setObjectName(name);
    m_server = server;
    m_server->moveToThread(m_thread);
    m_thread->start();
    bool ok = false;
    // Blocks until the lambda has run, since ok lives on this stack; called from the server's own
    // thread it would deadlock.
    QMetaObject::invokeMethod(
        m_server,
        [this, &ok, port] {
            ok = m_server->listen(QHostAddress::LocalHost, port);
            m_port = ok ? m_server->serverPort() : 0;
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

void PeerServerThread::stop()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_server = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}
