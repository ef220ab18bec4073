#pragma once

#include "peers/LoopbackHttpRequest.h"
#include "peers/PeerServerThread.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpServer;

// A tiny back office on 127.0.0.1 for tests: POST /query answers the rows set for the longest matching
// statement prefix (no match: no rows), or the error set with setError; GET /ping answers 200. It serves
// from its own thread, so code under test may call it synchronously from the test's thread. Statements
// arrive as JSON sends them: "EXEC spc_x @a = N'x' ,@b = 2" (no comma before the first parameter).
//
//     FakeBackOffice office;
//     ASSERT_TRUE(office.start());
//     SettingsBundle::writeToSettingsValueForKey(office.url(), "BackOfficeUrl");
//     office.setRowsForStatementPrefix("EXEC spc_x", {{"1[:]CR01", "2[:]12.50"}});
class FakeBackOffice {
public:
    FakeBackOffice();
    ~FakeBackOffice();
    FakeBackOffice(const FakeBackOffice&) = delete;
    FakeBackOffice& operator=(const FakeBackOffice&) = delete;

    // On a free port, or on `port` (the demo's fixed one).
    bool start(quint16 port = 0);
    // "http://127.0.0.1:<port>"
    QString url() const;

    void setRowsForStatementPrefix(const QString& prefix, const QList<QStringList>& rows);
    // Every query answers HTTP 500 with {"error": text}; an empty text answers rows again.
    void setError(const QString& text);
    // Accepts requests and never answers (for time-outs).
    void setSilent(bool silent);
    // Asked first for every query (on the peer's thread): true when it answered, with rows or, when
    // `error` is set, an HTTP 500 carrying that text. Lets a peer answer by what a statement says.
    using Answerer = std::function<bool(const QString& statement, QList<QStringList>* rows, QString* error)>;
    void setAnswerer(Answerer answerer);
    // Logs each statement received (the demo's request log).
    void setRequestLogger(std::function<void(const QString&)> logger);

    // The statements received, oldest first.
    QStringList receivedStatements() const;
    // The value of a header of the last request (any path); empty when it was absent.
    QString lastHeader(const QString& name) const;
    int pingCount() const;

private:
    class Server;
    friend class Server;
    using Request = LoopbackHttpRequest;
    // The answer to a request, or nothing when silent: (status, body).
    bool answer(const Request& request, int* status, QByteArray* body);

    mutable QMutex m_mutex;
    PeerServerThread m_serving;
    QMap<QString, QList<QStringList>> m_rows;
    QString m_error;
    bool m_silent = false;
    Answerer m_answerer;
    std::function<void(const QString&)> m_logger;
    QStringList m_statements;
    QMap<QByteArray, QByteArray> m_lastHeaders;
    int m_pings = 0;
    QMap<QString, QByteArray> m_printerLists;

public:
    // The printer list the device last sent (POST /settings/printers?pda=...), as a JSON body; tests
    // may set one to be got.
    QByteArray printerList(const QString& pda) const
    {
        QMutexLocker lock(&m_mutex);
        return m_printerLists.value(pda);
    }
    void setPrinterList(const QString& pda, const QByteArray& json)
    {
        QMutexLocker lock(&m_mutex);
        m_printerLists.insert(pda, json);
    }
};
