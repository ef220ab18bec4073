#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QTcpServer;
class QTcpSocket;
class QThread;

// An HTTP peer on 127.0.0.1 that answers every request badly, to test the bounded reading of peer
// clients: without end (chunked, until the client hangs up) or with a fixed answer (headers and body as
// given, then the connection closed). It serves from a thread of its own, as a remote peer would: the
// client under test cannot slow it down by being busy.
class MisbehavingPeer : public QObject {
    Q_OBJECT
public:
    explicit MisbehavingPeer(QObject* parent = nullptr);
    ~MisbehavingPeer() override;
    bool start();
    // "http://127.0.0.1:<port>"
    QString url() const;

    // A chunked answer of 64 KB chunks that never ends (stops at `safetyLimit` bytes).
    void sendWithoutEnd(qint64 safetyLimit = 2LL * 1024 * 1024 * 1024);
    // Exactly these bytes (status line, headers, body), then the connection is closed.
    void sendRawAndClose(const QByteArray& raw);
    // These bytes one at a time, `intervalMs` apart, then the connection is closed.
    void dripRawAndClose(const QByteArray& raw, int intervalMs);
    // Takes each request whole and never answers (the connection stays open until the client leaves).
    void holdWithoutAnswer();
    qint64 bytesSent() const { return m_sent.load(); }
    // Requests read whole so far.
    int requestsTaken() const { return m_taken.load(); }

private:
    void serve(QTcpSocket* socket);
    void sendMore(QTcpSocket* socket);

    QThread* m_thread = nullptr;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex; // guards the behaviour below
    bool m_endless = false;
    QByteArray m_raw;
    int m_dripMs = 0;
    bool m_hold = false;
    qint64 m_limit = 0;
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_taken{0};
};
