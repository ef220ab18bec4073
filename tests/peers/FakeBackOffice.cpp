/*
 * Serves canned back office answers over HTTP from its own thread. The nested server gathers the
 * bytes of each connection until a request is complete, lets answer() choose status and body,
 * writes the response and closes. Setters and answer() share one mutex, so a test may change
 * answers while requests arrive. For a query, a set error comes first, then the answerer, then the
 * rows of the longest matching prefix.
 */
#include "peers/FakeBackOffice.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QTcpServer>
#include <QTcpSocket>

// Lives on the peer's thread; reads one HTTP/1.1 request per connection and closes it after the answer.
class FakeBackOffice::Server : public QTcpServer {
public:
    explicit Server(FakeBackOffice* owner)
        : m_owner(owner)
    {
        connect(this, &QTcpServer::newConnection, this, &Server::accept);
    }

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Drops what an unfinished request left behind; a later socket could get the same
                // address and would otherwise inherit those bytes.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        Request request;
        // An incomplete request stays in the buffer until the next readyRead.
        if (!LoopbackHttpRequest::takeFrom(buffer, &request))
            return;
        // The reference taken above is dead from here on; only the request is used further.
        m_buffers.remove(socket);

        int status = 0;
        QByteArray body;
        // When silent, the socket stays open without a response, so the client runs into its own
        // time-out rather than a closed connection.
        if (!m_owner->answer(request, &status, &body))
            return;
        const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n"
                      "Content-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                      "Connection: close\r\n\r\n" + body);
        // Closes only after the pending response has been written.
        socket->disconnectFromHost();
    }

    FakeBackOffice* m_owner;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

FakeBackOffice::FakeBackOffice() = default;

FakeBackOffice::~FakeBackOffice()
{
    // Ends serving before the rows, callbacks and other members used by answer() are destroyed.
    m_serving.stop();
}

bool FakeBackOffice::start(quint16 port)
{
    if (m_serving.isStarted())
        return m_serving.port() != 0;
    return m_serving.start(new Server(this), QStringLiteral("FakeBackOffice"), port);
}

QString FakeBackOffice::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_serving.port());
}

void FakeBackOffice::setRowsForStatementPrefix(const QString& prefix, const QList<QStringList>& rows)
{
    QMutexLocker lock(&m_mutex);
    // Setting the same prefix again replaces its rows.
    m_rows.insert(prefix, rows);
}

void FakeBackOffice::setError(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_error = text;
}

void FakeBackOffice::setAnswerer(Answerer answerer)
{
    QMutexLocker lock(&m_mutex);
    m_answerer = std::move(answerer);
}

void FakeBackOffice::setRequestLogger(std::function<void(const QString&)> logger)
{
    QMutexLocker lock(&m_mutex);
    m_logger = std::move(logger);
}

void FakeBackOffice::setSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_silent = silent;
}

QStringList FakeBackOffice::receivedStatements() const
{
    QMutexLocker lock(&m_mutex);
    return m_statements;
}

QString FakeBackOffice::lastHeader(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    // The lookup uses the lower-case name, so it relies on the request's header keys being lower
    // case.
    return QString::fromUtf8(m_lastHeaders.value(name.toLower().toUtf8()));
}

int FakeBackOffice::pingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pings;
}

bool FakeBackOffice::answer(const Request& request, int* status, QByteArray* body)
{
    // Held to the end, also while the answerer and the logger run: neither may call a method of
    // this object that takes the mutex, or the thread blocks itself.
    QMutexLocker lock(&m_mutex);
    // Replaces the whole map before the path is looked at, so headers of earlier requests do not
    // linger.
    m_lastHeaders = request.headers;
    const QByteArray path = request.path.split('?').value(0);
    if (request.method == "GET" && path.endsWith("/ping")) {
        // Counted even when silent; a set error does not affect pings.
        ++m_pings;
        if (m_silent)
            return false;
        *status = 200;
        *body = "{\"pong\":true}";
        return true;
    }
    if (path.endsWith("/settings/printers")) {
        // One printer list per device, kept as sent.
        const QString pda = QUrlQuery(QString::fromUtf8(request.path.split('?').value(1))).queryItemValue("pda");
        if (m_silent)
            return false;
        // Here the error text is sent as it is, not wrapped in a JSON object as for queries.
        if (!m_error.isEmpty()) {
            *status = 500;
            *body = m_error.toUtf8();
            return true;
        }
        // A POST replaces the device's list; a GET for a device without one answers an empty
        // printer list.
        if (request.method == "POST")
            m_printerLists.insert(pda, request.body);
        *status = 200;
        *body = request.method == "POST" ? QByteArray("{}") : m_printerLists.value(pda, "{\"printers\":[]}");
        return true;
    }
    if (request.method != "POST" || !path.endsWith("/query")) {
        *status = 404;
        *body = "{}";
        return !m_silent;
    }
    // A body that is not JSON or has no statement gives an empty text, which is recorded and
    // answered like others.
    const QString statement =
        QJsonDocument::fromJson(request.body).object().value(QStringLiteral("statement")).toString();
    // Recorded before silence and errors are considered, so tests can check statements that got no
    // rows.
    m_statements << statement;
    if (m_logger)
        m_logger(QStringLiteral("query ") + statement.left(200));
    if (m_silent)
        return false;
    QList<QStringList> answered;
    QString answeredError;
    // A set error keeps the answerer from being asked. When it returns false, the query falls
    // through to the prefix rows; when it returns true with an error text, its rows are dropped
    // and the status is 500.
    if (m_error.isEmpty() && m_answerer && m_answerer(statement, &answered, &answeredError)) {
        QJsonArray rows;
        for (const QStringList& row : answered)
            rows.append(QJsonArray::fromStringList(row));
        *status = answeredError.isEmpty() ? 200 : 500;
        *body = QJsonDocument(answeredError.isEmpty() ? QJsonObject{{QStringLiteral("rows"), rows}}
                                                      : QJsonObject{{QStringLiteral("error"), answeredError}})
                    .toJson(QJsonDocument::Compact);
        return true;
    }
    if (!m_error.isEmpty()) {
        *status = 500;
        *body = QJsonDocument(QJsonObject{{QStringLiteral("error"), m_error}}).toJson(QJsonDocument::Compact);
        return true;
    }
    QString best;
    bool found = false;
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        // With "EXEC spc_x" and "EXEC spc_x @a" both set, "EXEC spc_x @a = N'1'" takes the second.
        // The found flag lets an empty prefix match as a default, since its size of 0 never beats
        // the initial 0.
        if (statement.startsWith(it.key()) && (!found || it.key().size() > best.size())) {
            best = it.key();
            found = true;
        }
    }
    QJsonArray rows;
    // No match still answers 200, with an empty rows array.
    for (const QStringList& row : found ? m_rows.value(best) : QList<QStringList>())
        rows.append(QJsonArray::fromStringList(row));
    *status = 200;
    *body = QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}}).toJson(QJsonDocument::Compact);
    return true;
}
