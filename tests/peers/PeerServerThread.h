#pragma once

#include <QString>

class QTcpServer;
class QThread;

// The listening socket of a loopback peer, served from a thread of its own as a remote peer would be: the
// client under test cannot slow it down by being busy.
class PeerServerThread {
public:
    PeerServerThread() = default;
    ~PeerServerThread() { stop(); }
    PeerServerThread(const PeerServerThread&) = delete;
    PeerServerThread& operator=(const PeerServerThread&) = delete;

    // Takes `server`, moves it to a new thread named `name` and listens on 127.0.0.1:`port` (0: a free
    // port). Answers whether it listens.
    bool start(QTcpServer* server, const QString& name, quint16 port);
    // Deletes the server in its thread and ends the thread. A peer calls it before its own state goes.
    void stop();
    bool isStarted() const { return m_thread != nullptr; }
    quint16 port() const { return m_port; }

private:
    QThread* m_thread = nullptr;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};
