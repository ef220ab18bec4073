#pragma once

#include "peers/PeerServerThread.h"

#include <QMutex>
#include <QStringList>

// An HTTP proxy on 127.0.0.1 for peers on 127.0.0.1, served from its own thread. It records what each
// connection asked it to carry: "CONNECT 127.0.0.1:<port>" (a tunnel, for https) or the absolute address of
// a plain request ("POST http://127.0.0.1:<port>/path", passed on in origin form). After that first request
// it carries the connection's bytes both ways as they come. Other hosts are refused with 403.
class LoopbackHttpProxy {
public:
    LoopbackHttpProxy() = default;
    ~LoopbackHttpProxy();
    LoopbackHttpProxy(const LoopbackHttpProxy&) = delete;
    LoopbackHttpProxy& operator=(const LoopbackHttpProxy&) = delete;

    bool start();
    // "http://127.0.0.1:<port>"
    QString url() const;
    // One line per connection, oldest first.
    QStringList requests() const;

private:
    class Server;
    friend class Server;
    void record(const QString& line);

    mutable QMutex m_mutex;
    QStringList m_requests;
    PeerServerThread m_serving;
};
