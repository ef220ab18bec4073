#pragma once

#include <QtGlobal>

// A loopback port (127.0.0.1) on which nothing listens, held for this object's life: a connection to it is
// refused at once, and no other program (a peer of a test running beside this one) can listen there
// meanwhile, as it could on a port only probed and let go.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // 0 when no port could be held.
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
