#pragma once

#include "peers/LoopbackHttpRequest.h"
#include "peers/PeerServerThread.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpServer;

// The e-invoicing provider on 127.0.0.1, served from its own thread so code under test may post to it
// synchronously, over plain HTTP or TLS, keeping each connection for the next request as HTTP/1.1 servers
// do. POST /invoices takes one JSON document; GET /doc/<signature> answers the public page of
// an accepted one. Each request checks "Accept: text/plain", "Content-Type: application/json" and the
// "APIKey" header (401 when the key is wrong or missing while one is expected).
//
//     FakeEInvoicingProvider provider;
//     ASSERT_TRUE(provider.start());
//     service->setUrl_rest_api(provider.invoicesUrl());
//     provider.setMode(FakeEInvoicingProvider::Mode::Refuse);      // every request from now on
//     provider.queueModes({Mode::Accept, Mode::HttpBadGateway});   // the next requests, then the mode
class FakeEInvoicingProvider {
public:
    enum class Mode {
        Accept,         // signature, uid and a rising 15-digit mark; a document seen before is a duplicate
        Refuse,         // a validation refusal with myDataErrors, errorMessage and errors
        Duplicate,      // every document refused as already registered
        HttpBadGateway, // 502 with an HTML page
        HttpServerError,// 500 with a JSON message
        Unreadable,     // 200 with a body that is no JSON
        Silent,         // reads the request and never answers
        Close,          // closes the connection without a word
        Cut,            // accepts as Accept, but the answer is cut off half-way and the connection closed
    };
    static bool modeFromName(const QString& name, Mode* mode);
    static QString nameOfMode(Mode mode);
    // Every mode's name, in the order of the modes.
    static QStringList modeNames();

    using Request = LoopbackHttpRequest;

    FakeEInvoicingProvider();
    ~FakeEInvoicingProvider();
    FakeEInvoicingProvider(const FakeEInvoicingProvider&) = delete;
    FakeEInvoicingProvider& operator=(const FakeEInvoicingProvider&) = delete;

    // Serves over TLS with this certificate and private key (PEM) once started; url() then says https.
    void useTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem);
    // Listens on 127.0.0.1:`port` (0: any free port); false when the port cannot be had.
    bool start(quint16 port = 0);
    quint16 port() const { return m_serving.port(); }
    QString url() const;         // "http://127.0.0.1:<port>" ("https" with TLS)
    QString invoicesUrl() const; // url() + "/invoices"
    QString docUrl() const;      // url() + "/doc/"

    void setMode(Mode mode);
    void queueModes(const QList<Mode>& modes);
    // The next posts are answered 200 with these JSON bodies, one each, before any queued mode: what a
    // provider may say that no mode does (a mark of 0, one mark for two documents).
    void queueAnswerBodies(const QList<QByteArray>& bodies);
    // Each answer leaves this long after its request came (the document is taken at once): a slow provider.
    void setAnswerDelayMilliseconds(int milliseconds);
    int answerDelayMilliseconds() const;
    // While held, answers wait (each document is taken at once) until released: a provider that answers
    // just when a test says, after the client has begun something else.
    void holdAnswers(bool hold);
    bool holdsAnswers() const;
    // Sends the answers held so far (those of later requests wait while answers are held).
    void releaseHeldAnswers();
    // Marks go on from those given by earlier starts: the last one given is kept in this file (written
    // before its answer leaves), and the first of this start is past it and past the time's own number (the
    // first mark plus the milliseconds since 1970), so that two starts on one data folder never give one mark
    // twice, even with the file gone. Without a file every start begins at the first mark. The documents
    // accepted are kept beside it ("<path>-accepted", written before the answer leaves): one posted again
    // after a restart is a duplicate, as the platform answers.
    void setMarkFile(const QString& path);
    // The key each request must carry; empty: none is checked.
    void setExpectedApiKey(const QString& key);
    // False: every connection is closed after its answer, as a server without keep-alive does. True (the
    // default): kept open unless the client asks for "Connection: close".
    void setKeepsConnections(bool keeps);
    bool keepsConnections() const;
    // The TCP connections accepted so far.
    int acceptedConnections() const;
    // One line per request, called on the peer's thread; the key never appears in it.
    void setRequestLogger(std::function<void(const QString&)> logger);

    // POST requests received, oldest first (bodies as sent).
    QList<Request> receivedRequests() const;
    int postCount() const;

private:
    class Server;
    friend class Server;
    // The answer: false when the connection gets none (silent) or is closed (*close set).
    bool answer(const Request& request, int* status, QByteArray* contentType, QByteArray* body, bool* close);
    static QString acceptedFileOf(const QString& markFile);
    bool writeAccepted() const;

    mutable QMutex m_mutex;
    PeerServerThread m_serving;
    Server* m_server = nullptr; // lives on the peer's thread
    bool m_holdsAnswers = false;
    QByteArray m_tlsCertificate;
    QByteArray m_tlsKey;
    bool m_keepsConnections = true;
    int m_connections = 0;
    int m_answerDelayMs = 0;
    Mode m_mode = Mode::Accept;
    QList<Mode> m_queued;
    QList<QByteArray> m_queuedBodies;
    QString m_expectedKey;
    std::function<void(const QString&)> m_logger;
    QList<Request> m_requests;
    static constexpr qint64 FirstMark = 400000000000001LL;
    qint64 m_nextMark = FirstMark;
    QString m_markFile;
    QMap<QString, QByteArray> m_accepted;   // issuer VAT|series|number -> the answer given
    QMap<QString, QString> m_pages;         // signature -> mark
};
