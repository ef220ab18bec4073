/*
 * Plays an e-invoicing provider over loopback HTTP or TLS, with failures that a test can order.
 * Server reads requests on the peer's thread and passes each to answer(), which decides status,
 * body and whether the connection is cut; Server then sends the result at once, delayed or held.
 * The setters and getters run on the caller's thread and meet answer() under m_mutex, while
 * buffers and held answers belong to the peer's thread alone. TLS is to be set before start(),
 * because Server copies the certificate when it is built. With a mark file, marks and accepted
 * documents outlive the process.
 */
#include "peers/FakeEInvoicingProvider.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

// Lives on the peer's thread; reads HTTP/1.1 requests one after the other on each connection.
class FakeEInvoicingProvider::Server : public QTcpServer {
public:
    // Reads the owner's PEM data once, so a later useTls() does not change a running server.
    // Without a certificate m_tls stays default constructed, which incomingConnection() takes as
    // plain HTTP.
    explicit Server(FakeEInvoicingProvider* owner)
        : m_owner(owner)
    {
        if (!owner->m_tlsCertificate.isEmpty()) {
            m_tls = QSslConfiguration::defaultConfiguration();
            m_tls.setLocalCertificate(QSslCertificate(owner->m_tlsCertificate, QSsl::Pem));
            // The key is parsed as an elliptic curve key; PEM of another kind, such as RSA, gives
            // a null key here.
            m_tls.setPrivateKey(QSslKey(owner->m_tlsKey, QSsl::Ec, QSsl::Pem));
            m_tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        }
        connect(this, &QTcpServer::newConnection, this, &Server::accept);
    }

protected:
    // Counts the connection before any handshake, so a TLS client that later rejects the
    // certificate is counted too. For plain HTTP the base class makes the socket; for TLS it is
    // made here and queued by hand, which lets accept() treat both kinds alike.
    void incomingConnection(qintptr descriptor) override
    {
        {
            // The inner scope frees the mutex before the socket work, which does not need it.
            QMutexLocker lock(&m_owner->m_mutex);
            ++m_owner->m_connections;
        }
        if (m_tls.localCertificate().isNull()) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The configuration must be in place before encryption starts, as the handshake uses its
        // certificate and key.
        socket->setSslConfiguration(m_tls);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }

private:
    // Drains the whole queue, since one newConnection signal may stand for several waiting
    // sockets.
    void accept()
    {
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The map is keyed by address: without this removal a later socket at the same
                // address would begin with the old one's leftover bytes.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    // Turns the bytes of one connection into requests and answers. A request may come in several
    // reads and one read may hold several requests, so bytes gather in the connection's buffer and
    // the loop runs until takeFrom() finds no further request.
    void read(QTcpSocket* socket)
    {
        // This reference points into the hash. Closing the socket may remove the entry at once, so
        // the loop returns after each close and does not touch the buffer again.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        Request request;
        while (LoopbackHttpRequest::takeFrom(buffer, &request)) {
            int status = 0;
            QByteArray contentType;
            QByteArray body;
            bool close = false;
            // False means no answer at all. Silent leaves the socket open, so the client has to
            // run into its own timeout; Close sets the flag and the socket is aborted.
            if (!m_owner->answer(request, &status, &contentType, &body, &close)) {
                if (close)
                    socket->abort();
                return;
            }
            // Both sides must agree to keep the connection. Called after answer() has returned,
            // because keepsConnections() takes the same non-recursive mutex.
            const bool keep = m_owner->keepsConnections()
                && request.headers.value("connection").toLower() != "close";
            const QByteArray reason = status == 200 ? "OK"
                : status == 401                     ? "Unauthorized"
                : status == 404                     ? "Not Found"
                : status == 502                     ? "Bad Gateway"
                                                    : "Error";
            const QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                                      "Content-Type: " + contentType + "\r\n"
                                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                      + (keep ? "" : "Connection: close\r\n") + "\r\n" + body;
            if (close) {
                // Cut: the head and part of the body, then the connection ends before the announced length.
                socket->write(answer.left(answer.size() - body.size() / 2 - 1));
                socket->disconnectFromHost();
                return;
            }
            // Holding is looked at before the delay, so a held answer leaves on release without
            // any further wait.
            if (m_owner->holdsAnswers()) {
                m_held.append({QPointer<QTcpSocket>(socket), answer, keep});
                // After a last answer, further requests in the buffer are left unread, as the
                // connection is to end with that answer.
                if (!keep)
                    return;
                continue;
            }
            const int delay = m_owner->answerDelayMilliseconds();
            if (delay > 0) {
                // A slow provider: the request was taken (and a document accepted) now, the answer goes later.
                QTimer::singleShot(delay, socket, [socket, answer, keep] {
                    socket->write(answer);
                    if (!keep)
                        socket->disconnectFromHost();
                });
                if (!keep)
                    return;
                continue;
            }
            socket->write(answer);
            if (!keep) {
                socket->disconnectFromHost();
                return;
            }
        }
    }

public:
    // On the peer's thread.
    void sendHeld()
    {
        // Emptying the list first means each answer is sent at most once.
        const auto held = std::exchange(m_held, {});
        for (const Held& h : held) {
            if (!h.socket)
                continue;
            h.socket->write(h.answer);
            if (!h.keep)
                h.socket->disconnectFromHost();
        }
    }

private:
    // An answer waiting for release. The QPointer turns null when the client leaves and its socket
    // is deleted, and sendHeld() then skips the entry.
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray answer;
        bool keep = true;
    };

    FakeEInvoicingProvider* m_owner;
    QSslConfiguration m_tls;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Held> m_held;
};

namespace {

// The single table behind modeFromName(), nameOfMode() and modeNames(). A new Mode needs a row
// here, or it has no name and cannot be chosen by one.
const QList<std::pair<FakeEInvoicingProvider::Mode, QString>>& providerModeNames()
{
    using Mode = FakeEInvoicingProvider::Mode;
    static const QList<std::pair<Mode, QString>> names = {
        {Mode::Accept, QStringLiteral("accept")},       {Mode::Refuse, QStringLiteral("refuse")},
        {Mode::Duplicate, QStringLiteral("duplicate")}, {Mode::HttpBadGateway, QStringLiteral("http502")},
        {Mode::HttpServerError, QStringLiteral("http500")}, {Mode::Unreadable, QStringLiteral("unreadable")},
        {Mode::Silent, QStringLiteral("silent")},       {Mode::Close, QStringLiteral("close")},
        {Mode::Cut, QStringLiteral("cut")},
    };
    return names;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Shared by Duplicate mode and by Accept for a document already registered, so a client cannot
// tell the two apart. The refusal lies in the body; the HTTP status stays 200.
QByteArray duplicateAnswer()
{
    return compact(QJsonObject{
        {QStringLiteral("success"), false},
        {QStringLiteral("message"), QStringLiteral("Duplicate document")},
        {QStringLiteral("myDataErrors"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("228")},
                                {QStringLiteral("value"), QStringLiteral("Duplicate entity")}}}}});
}

} // namespace

// The match is exact, including case. On an unknown name *mode keeps its former value, so the
// result must be checked.
bool FakeEInvoicingProvider::modeFromName(const QString& name, Mode* mode)
{
    for (const auto& [m, n] : providerModeNames()) {
        if (n == name) {
            *mode = m;
            return true;
        }
    }
    return false;
}

QStringList FakeEInvoicingProvider::modeNames()
{
    QStringList names;
    for (const auto& entry : providerModeNames())
        names << entry.second;
    return names;
}

// Gives a null string for a value that has no row in the table.
QString FakeEInvoicingProvider::nameOfMode(Mode mode)
{
    for (const auto& [m, n] : providerModeNames()) {
        if (m == mode)
            return n;
    }
    return QString();
}

FakeEInvoicingProvider::FakeEInvoicingProvider() = default;

// The server reaches this object's members through its owner pointer, so serving has to stop
// before they are destroyed.
FakeEInvoicingProvider::~FakeEInvoicingProvider()
{
    m_serving.stop();
}

// A repeated call starts nothing and ignores its port; it only tells whether a port is held.
bool FakeEInvoicingProvider::start(quint16 port)
{
    if (m_serving.isStarted())
        return m_serving.port() != 0;
    m_server = new Server(this);
    return m_serving.start(m_server, QStringLiteral("FakeEInvoicingProvider"), port);
}

// Picks the next mark and reloads the accepted documents. If the file holds 401700000000005 and
// the clock stands at 1700000000000 ms, the candidates are 401700000000006 from the file and
// 401700000000001 from the clock, and the larger one wins. The current m_nextMark is a candidate
// too, so the call never moves marks backwards.
void FakeEInvoicingProvider::setMarkFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_markFile = path;
    QFile file(path);
    // A file that is missing or holds no number counts as 0, which leaves the choice to the other
    // two candidates.
    const qint64 last = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    m_nextMark = std::max({m_nextMark, last + 1, FirstMark + QDateTime::currentMSecsSinceEpoch()});
    // The documents accepted by earlier starts: posted again, they are duplicates, as the platform says.
    QFile accepted(acceptedFileOf(path));
    if (!accepted.open(QIODevice::ReadOnly))
        return;
    const QJsonObject kept = QJsonDocument::fromJson(accepted.readAll()).object();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        const QByteArray answer = it.value().toString().toUtf8();
        const QJsonObject given = QJsonDocument::fromJson(answer).object();
        // The pages are not stored on their own: signature and mark are read back out of each kept
        // answer, so GET /doc/ works again for documents of earlier starts.
        m_accepted.insert(it.key(), answer);
        m_pages.insert(given.value(QStringLiteral("signature")).toString(),
                       QString::number(given.value(QStringLiteral("mark")).toInteger()));
    }
}

QString FakeEInvoicingProvider::acceptedFileOf(const QString& markFile)
{
    return markFile + QStringLiteral("-accepted");
}

// Rewrites the whole map each time. Takes no lock itself: answer() calls it with m_mutex held.
// QSaveFile replaces the old file only on commit, so a failed write leaves the earlier list
// intact.
bool FakeEInvoicingProvider::writeAccepted() const
{
    QJsonObject kept;
    for (auto it = m_accepted.begin(); it != m_accepted.end(); ++it)
        kept.insert(it.key(), QString::fromUtf8(it.value()));
    QSaveFile file(acceptedFileOf(m_markFile));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(kept).toJson(QJsonDocument::Compact)) >= 0
        && file.commit();
}

// Takes no lock, so it belongs before start(), while no other thread uses these members.
void FakeEInvoicingProvider::useTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem)
{
    m_tlsCertificate = certificatePem;
    m_tlsKey = privateKeyPem;
}

// Useful only once start() has succeeded, since with port 0 the number is not known earlier.
QString FakeEInvoicingProvider::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tlsCertificate.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(m_serving.port());
}

void FakeEInvoicingProvider::setKeepsConnections(bool keeps)
{
    QMutexLocker lock(&m_mutex);
    m_keepsConnections = keeps;
}

bool FakeEInvoicingProvider::keepsConnections() const
{
    QMutexLocker lock(&m_mutex);
    return m_keepsConnections;
}

int FakeEInvoicingProvider::acceptedConnections() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

QString FakeEInvoicingProvider::invoicesUrl() const
{
    return url() + QStringLiteral("/invoices");
}

QString FakeEInvoicingProvider::docUrl() const
{
    return url() + QStringLiteral("/doc/");
}

void FakeEInvoicingProvider::setMode(Mode mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

// Appends to what is still queued. Each entry serves one post that passed the header and key
// checks; setMode() does not clear the queue.
void FakeEInvoicingProvider::queueModes(const QList<Mode>& modes)
{
    QMutexLocker lock(&m_mutex);
    m_queued += modes;
}

void FakeEInvoicingProvider::queueAnswerBodies(const QList<QByteArray>& bodies)
{
    QMutexLocker lock(&m_mutex);
    m_queuedBodies += bodies;
}

void FakeEInvoicingProvider::setAnswerDelayMilliseconds(int milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_answerDelayMs = milliseconds;
}

int FakeEInvoicingProvider::answerDelayMilliseconds() const
{
    QMutexLocker lock(&m_mutex);
    return m_answerDelayMs;
}

// Switching this off sends nothing by itself: answers already held still need
// releaseHeldAnswers().
void FakeEInvoicingProvider::holdAnswers(bool hold)
{
    QMutexLocker lock(&m_mutex);
    m_holdsAnswers = hold;
}

bool FakeEInvoicingProvider::holdsAnswers() const
{
    QMutexLocker lock(&m_mutex);
    return m_holdsAnswers;
}

// Only queues the work and returns, so the answers may not have left yet when the caller goes on.
// Does nothing before start().
void FakeEInvoicingProvider::releaseHeldAnswers()
{
    if (Server* server = m_server)
        QMetaObject::invokeMethod(server, [server] { server->sendHeld(); }, Qt::QueuedConnection);
}

void FakeEInvoicingProvider::setExpectedApiKey(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_expectedKey = key;
}

void FakeEInvoicingProvider::setRequestLogger(std::function<void(const QString&)> logger)
{
    QMutexLocker lock(&m_mutex);
    m_logger = std::move(logger);
}

QList<FakeEInvoicingProvider::Request> FakeEInvoicingProvider::receivedRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Counts posts to a path ending in /invoices, those answered 401 included; page requests and
// unknown paths are not counted.
int FakeEInvoicingProvider::postCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

// Decides one request in a fixed order: public page, unknown path, header and key checks, queued
// body, queued mode, standing mode. The mutex is held throughout, so a request sees one consistent
// set of settings.
bool FakeEInvoicingProvider::answer(const Request& request, int* status, QByteArray* contentType, QByteArray* body,
                                    bool* close)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray path = request.path.split('?').value(0);
    QString line = QString::fromLatin1(request.method + ' ' + path);
    // Runs with m_mutex held. A logger that calls back into a locking method such as postCount()
    // would deadlock.
    const auto log = [this, &line](const QString& outcome) {
        if (m_logger)
            m_logger(line + QStringLiteral(" -> ") + outcome);
    };
    *contentType = "application/json";

    if (request.method == "GET" && path.startsWith("/doc/")) {
        // Skips the 5 characters of "/doc/". The signature is percent-decoded because it stands in
        // a URL, and escaped again below before it goes into HTML.
        const QString signature = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(5)));
        if (!m_pages.contains(signature)) {
            *status = 404;
            *body = "<html><body>Not found</body></html>";
        } else {
            *status = 200;
            *body = QStringLiteral("<html><body><h1>Document %1</h1><p>Mark %2</p></body></html>")
                        .arg(signature.toHtmlEscaped(), m_pages.value(signature))
                        .toUtf8();
        }
        *contentType = "text/html; charset=utf-8";
        log(QString::number(*status));
        return true;
    }
    if (request.method != "POST" || !path.endsWith("/invoices")) {
        *status = 404;
        *body = "{}";
        log(QStringLiteral("404"));
        return true;
    }

    // Recorded before the checks, so a test can also inspect a post that was turned away.
    m_requests.append(request);
    // A body that is no JSON object gives an empty document, and a missing or non-string field an
    // empty string; neither is refused here.
    const QJsonObject document = QJsonDocument::fromJson(request.body).object();
    const QString issuerVat =
        document.value(QStringLiteral("issuer")).toObject().value(QStringLiteral("vat")).toString();
    const QString series = document.value(QStringLiteral("series")).toString();
    const QString number = document.value(QStringLiteral("number")).toString();
    line += QStringLiteral(" series=%1 number=%2 isDelayedCode=%3 dateIssued=%4")
                .arg(series, number, QString::number(document.value(QStringLiteral("isDelayedCode")).toInt()),
                     document.value(QStringLiteral("dateIssued")).toString());

    // Accept must match exactly, while Content-Type may carry a suffix such as a charset.
    const bool headersOk = request.headers.value("accept") == "text/plain"
        && request.headers.value("content-type").startsWith("application/json");
    // When both the headers and the key are wrong, the key decides the message.
    const bool keyOk = m_expectedKey.isEmpty() || request.headers.value("apikey") == m_expectedKey.toUtf8();
    if (!headersOk || !keyOk) {
        *status = 401;
        *body = compact(QJsonObject{{QStringLiteral("success"), false},
                                    {QStringLiteral("message"), keyOk ? QStringLiteral("Bad headers")
                                                                      : QStringLiteral("Unauthorized")}});
        log(keyOk ? QStringLiteral("401 bad headers") : QStringLiteral("401 wrong key"));
        return true;
    }

    // A queued body uses up no queued mode and registers nothing, so the same document may still
    // be accepted by a later post.
    if (!m_queuedBodies.isEmpty()) {
        *status = 200;
        *body = m_queuedBodies.takeFirst();
        log(QStringLiteral("200 as queued"));
        return true;
    }
    const Mode mode = m_queued.isEmpty() ? m_mode : m_queued.takeFirst();
    // Issuer 123, series A and number 7 give "123|A|7". The rest of the document plays no part in
    // telling duplicates.
    const QString documentKey = issuerVat + QLatin1Char('|') + series + QLatin1Char('|') + number;
    *status = 200;
    switch (mode) {
    case Mode::Cut:
        // Taken and registered as Accept does; only the answer is cut off on its way.
        *close = true;
        // From here Cut differs from Accept only in the flag; a duplicate or a failed write is cut
        // as well.
        [[fallthrough]];
    case Mode::Accept: {
        if (m_accepted.contains(documentKey)) {
            *body = duplicateAnswer();
            log(QStringLiteral("200 duplicate"));
            return true;
        }
        // Raised before the file is written, so a failed write leaves a gap in the marks but never
        // a repeat.
        const qint64 mark = m_nextMark++;
        if (!m_markFile.isEmpty()) {
            QSaveFile file(m_markFile);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(mark) + '\n') < 0 || !file.commit()) {
                // A mark that may come again after a restart is not given.
                *status = 500;
                *body = compact(QJsonObject{{QStringLiteral("success"), false},
                                            {QStringLiteral("message"), QStringLiteral("Mark file not written")}});
                log(QStringLiteral("500 mark file %1 not written").arg(m_markFile));
                return true;
            }
        }
        const QString signature = QStringLiteral("SIG%1").arg(mark);
        // The uid is the mark in upper-case hexadecimal: 400000000000001 becomes UID16BCC41E90001.
        const QString uid = QStringLiteral("UID%1").arg(mark, 0, 16).toUpper();
        *body = QByteArray("{\"success\":true,\"signature\":\"") + signature.toUtf8() + "\",\"uid\":\""
            + uid.toUtf8() + "\",\"mark\":" + QByteArray::number(mark) + "}";
        // Inserted before the write because writeAccepted() saves the map as it stands; on failure
        // the entry is taken out again.
        m_accepted.insert(documentKey, *body);
        if (!m_markFile.isEmpty() && !writeAccepted()) {
            // A document whose acceptance a restart would forget is not accepted: posted again it would
            // earn a second mark.
            m_accepted.remove(documentKey);
            *status = 500;
            *body = compact(QJsonObject{{QStringLiteral("success"), false},
                                        {QStringLiteral("message"), QStringLiteral("Accepted documents not written")}});
            log(QStringLiteral("500 accepted documents not written"));
            return true;
        }
        // Comes last, so a document whose files could not be written has no public page.
        m_pages.insert(signature, QString::number(mark));
        log(QStringLiteral("200 accepted mark=%1").arg(mark));
        return true;
    }
    case Mode::Refuse:
        *body = compact(QJsonObject{
            {QStringLiteral("success"), false},
            {QStringLiteral("message"), QStringLiteral("Validation failed")},
            {QStringLiteral("myDataErrors"),
             QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("101")},
                                    {QStringLiteral("value"), QStringLiteral("Invalid VAT")}}}},
            {QStringLiteral("errorMessage"), QStringLiteral("Bad request")},
            {QStringLiteral("errors"), QJsonArray{QStringLiteral("E1")}}});
        log(QStringLiteral("200 refused"));
        return true;
    case Mode::Duplicate:
        *body = duplicateAnswer();
        log(QStringLiteral("200 duplicate"));
        return true;
    case Mode::HttpBadGateway:
        *status = 502;
        *contentType = "text/html";
        *body = "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>";
        log(QStringLiteral("502"));
        return true;
    case Mode::HttpServerError:
        *status = 500;
        *body = compact(QJsonObject{{QStringLiteral("success"), false},
                                    {QStringLiteral("message"), QStringLiteral("Internal error")}});
        log(QStringLiteral("500"));
        return true;
    case Mode::Unreadable:
        *contentType = "text/plain";
        *body = "OK but not JSON <";
        log(QStringLiteral("200 unreadable"));
        return true;
    case Mode::Silent:
        log(QStringLiteral("silent"));
        return false;
    case Mode::Close:
        *close = true;
        log(QStringLiteral("closed"));
        return false;
    }
    // Reached only by a value outside the enum; *close is still false, so the client gets silence.
    return false;
}
