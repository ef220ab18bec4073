#include "sync/BoundedReply.h"

#include "sync/CappedBody.h"
#include "concurrent/BackgroundWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

// The longest head (status line and header lines) taken from a peer; libcurl itself refuses one header
// line over 100 KB.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
// Idle connections kept for reuse, across all peers.
constexpr long kKeptConnections = 16;

QMutex peerTrustMutex;
QByteArray peerTrustedPem; // guarded by peerTrustMutex

Error peerTooLargeError(qint64 maxBytes)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerTooLarge"))
        .withArguments({QString::number(qMax<qint64>(1, maxBytes / (1024 * 1024)))});
}

// A head over its own limit is not an answer over the body's cap: the user reads which it was.
Error peerHeadTooLargeError()
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerHeadTooLarge"))
        .withArguments({QString::number(kMaxHeadBytes / 1024)});
}

bool holdsPeerLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

// One request from the moment it is handed to the peer thread until it is reported; touched there only.
struct PeerTransfer {
    quint64 id = 0;
    PeerRequest request;
    int timeoutMs = 0;
    qint64 maxBytes = 0;
    // Called once, on the peer thread; hands the result to the thread that asked.
    std::function<void(const BoundedReplyResult&)> deliver;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    QByteArray url;
    QByteArray trusted;
    char reason[CURL_ERROR_SIZE] = {0};
    CappedBody body{0};
    int status = 0;          // of the answer whose head is being read or was read last
    qint64 headBytes = 0;    // of that head
    bool headEnded = false;  // a final (not 1xx) answer's head was read to its empty line
    bool headTooLarge = false;
    bool bodyTooLarge = false;

    ~PeerTransfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// libcurl hands every whole header line here, the status lines of interim answers and their empty
// lines included.
size_t takePeerHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<PeerTransfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(n));
    if (line.startsWith("HTTP/")) {
        t->headBytes = 0;
        t->headEnded = false;
        t->body.clear();
    }
    t->headBytes += qint64(n);
    if (t->headBytes > kMaxHeadBytes) {
        t->headTooLarge = true;
        return 0;
    }
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        t->status = int(code);
        t->headEnded = code >= 200;
    }
    return n;
}

size_t takePeerBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<PeerTransfer*>(user);
    const size_t n = size * count;
    // Nothing past the cap is kept: the exchange ends here.
    if (!t->body.append(data, qint64(n))) {
        t->bodyTooLarge = true;
        return 0;
    }
    return n;
}

BoundedReplyResult peerFailure(BoundedReplyResult::Outcome outcome, int status, const QString& why,
                               const Error& error = {})
{
    BoundedReplyResult result;
    result.outcome = outcome;
    result.httpStatus = status;
    result.failure = why;
    result.error = error;
    return result;
}

BoundedReplyResult peerOutcomeOf(PeerTransfer& t, CURLcode code)
{
    if (t.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return peerFailure(BoundedReplyResult::TooLarge, t.status,
                           QStringLiteral("answer larger than %1 bytes").arg(t.maxBytes), peerTooLargeError(t.maxBytes));
    // libcurl runs out of room for one header line over its own limit.
    if (t.headTooLarge || (code == CURLE_OUT_OF_MEMORY && !t.headEnded))
        return peerFailure(BoundedReplyResult::TooLarge, t.status,
                           QStringLiteral("answer head larger than %1 bytes").arg(kMaxHeadBytes), peerHeadTooLargeError());
    if (code == CURLE_OPERATION_TIMEDOUT)
        return peerFailure(BoundedReplyResult::TimedOut, t.status,
                           QStringLiteral("no answer within %1 ms").arg(t.timeoutMs));
    if (code == CURLE_OK && t.headEnded) {
        BoundedReplyResult result;
        result.outcome = BoundedReplyResult::Complete;
        result.httpStatus = t.status;
        result.body = t.body.bytes();
        return result;
    }
    const QString why = code == CURLE_OK ? QStringLiteral("the answer's head was cut off")
        : t.reason[0]                    ? QString::fromUtf8(t.reason)
                                         : QString::fromUtf8(curl_easy_strerror(code));
    // An answer had begun (a status line came): it was cut, not missing. libcurl takes a head that ends
    // with the connection for a whole answer, hence the check of the head's end.
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 || t.headEnded)
        return peerFailure(BoundedReplyResult::Incomplete, int(status), why,
                           Error::errorWithTranslationKey(QStringLiteral("alertMessageAnswerIncomplete")));
    return peerFailure(BoundedReplyResult::NetworkError, 0, why);
}

BoundedReplyResult peerResultOf(PeerTransfer& t, CURLcode code)
{
    BoundedReplyResult result = peerOutcomeOf(t, code);
    long issued = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &issued);
    result.requestSent = issued > 0;
    return result;
}

// Sets up the easy handle of `t`; false (with the reason in t->reason) when the request cannot be sent.
bool preparePeerTransfer(PeerTransfer& t)
{
    const QUrl& url = t.request.url;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        qstrncpy(t.reason, "not an http(s) address", sizeof t.reason);
        return false;
    }
    t.easy = curl_easy_init();
    if (!t.easy) {
        qstrncpy(t.reason, "libcurl", sizeof t.reason);
        return false;
    }
    CURL* e = t.easy;
    // A user and password written into an address are not sent (nor, so, kept anywhere): peers take their
    // keys in headers.
    t.url = url.adjusted(QUrl::RemoveUserInfo).toEncoded();
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.reason);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(qMax(1, t.timeoutMs)));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBytes));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // A proxy's own "200 Connection established" is not the peer's answer.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, takePeerHeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, takePeerBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    {
        QMutexLocker lock(&peerTrustMutex);
        t.trusted = peerTrustedPem;
    }
    if (!t.trusted.isEmpty()) {
        curl_blob blob{t.trusted.data(), size_t(t.trusted.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }

    bool hasContentType = false;
    for (const auto& [name, value] : t.request.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection")
            continue;
        // A line break would start a header of its own making.
        if (name.isEmpty() || holdsPeerLineBreak(name) || holdsPeerLineBreak(value) || name.contains(':')) {
            qstrncpy(t.reason, "a request header holds a line break or a misplaced colon", sizeof t.reason);
            return false;
        }
        hasContentType = hasContentType || lower == "content-type";
        t.headers = curl_slist_append(t.headers, (name + ": " + value).constData());
    }
    // The body goes at once; no interim answer is waited for.
    t.headers = curl_slist_append(t.headers, "Expect:");
    const QByteArray& verb = t.request.verb;
    if (verb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (verb == "GET" && t.request.body.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (!hasContentType)
            t.headers = curl_slist_append(t.headers, "Content-Type:");
        if (verb != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.constData());
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.constData());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return true;
}

struct PeerSocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

// The one multi handle of the process, on a thread of its own driven by that thread's event loop (a
// socket notifier per direction of each connection, a timer for libcurl's time-outs), so that it keeps
// running whatever the thread that asked is doing, a wait in send() included. Connections stay open in its
// cache for the next request to the same peer.
class PeerConnections : public QObject {
public:
    PeerConnections()
        : m_multi(curl_multi_init())
    {
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &PeerConnections::watchSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &PeerConnections::setTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~PeerConnections() override
    {
        // Whoever still waits hears that the exchange ended.
        for (PeerTransfer* t : std::as_const(m_running)) {
            curl_multi_remove_handle(m_multi, t->easy);
            qstrncpy(t->reason, "the application is ending", sizeof t->reason);
            finish(t, CURLE_ABORTED_BY_CALLBACK);
        }
        curl_multi_cleanup(m_multi);
    }

    // On the peer thread.
    void start(PeerTransfer* t)
    {
        if (!preparePeerTransfer(*t)) {
            finish(t, CURLE_URL_MALFORMAT);
            return;
        }
        m_running.insert(t);
        // libcurl asks for its timer at once; the transfer begins when it fires.
        if (curl_multi_add_handle(m_multi, t->easy) != CURLM_OK) {
            m_running.remove(t);
            finish(t, CURLE_FAILED_INIT);
        }
    }

    // On the peer thread: a transfer nobody waits for any more ends now (if it has not yet).
    void cancel(quint64 id)
    {
        for (PeerTransfer* t : std::as_const(m_running)) {
            if (t->id != id)
                continue;
            curl_multi_remove_handle(m_multi, t->easy);
            m_running.remove(t);
            qstrncpy(t->reason, "cancelled", sizeof t->reason);
            finish(t, CURLE_ABORTED_BY_CALLBACK);
            return;
        }
    }

private:
    static int watchSocket(CURL*, curl_socket_t socket, int what, void* self, void* socketData)
    {
        auto* connections = static_cast<PeerConnections*>(self);
        auto* watch = static_cast<PeerSocketWatch*>(socketData);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                // Possibly in the middle of its own notifier's signal: stopped now, deleted later.
                for (QSocketNotifier* n : {watch->read, watch->write}) {
                    n->setEnabled(false);
                    n->deleteLater();
                }
                delete watch;
                curl_multi_assign(connections->m_multi, socket, nullptr);
            }
            return 0;
        }
        if (!watch) {
            watch = new PeerSocketWatch;
            watch->read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, connections);
            watch->write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, connections);
            connect(watch->read, &QSocketNotifier::activated, connections,
                    [connections, socket] { connections->act(socket, CURL_CSELECT_IN); });
            connect(watch->write, &QSocketNotifier::activated, connections,
                    [connections, socket] { connections->act(socket, CURL_CSELECT_OUT); });
            curl_multi_assign(connections->m_multi, socket, watch);
        }
        watch->read->setEnabled(what & CURL_POLL_IN);
        watch->write->setEnabled(what & CURL_POLL_OUT);
        return 0;
    }

    static int setTimer(CURLM*, long timeoutMs, void* self)
    {
        auto* connections = static_cast<PeerConnections*>(self);
        if (timeoutMs < 0)
            connections->m_timer.stop();
        else
            connections->m_timer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }

    void act(curl_socket_t socket, int events)
    {
        int running = 0;
        curl_multi_socket_action(m_multi, socket, events, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            PeerTransfer* t = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            curl_multi_remove_handle(m_multi, easy);
            m_running.remove(t);
            finish(t, code);
        }
    }

    static void finish(PeerTransfer* t, CURLcode code)
    {
        const BoundedReplyResult result =
            t->easy ? peerResultOf(*t, code)
                    : peerFailure(BoundedReplyResult::NetworkError, 0, QString::fromUtf8(t->reason));
        const auto deliver = std::move(t->deliver);
        delete t;
        deliver(result);
    }

    CURLM* m_multi;
    QTimer m_timer{this};
    QSet<PeerTransfer*> m_running;
};

// The peer thread and its connections, made on first use and ended with the application object (or the
// process, when there is none).
class PeerThread {
public:
    ~PeerThread() { stop(); }

    void post(PeerTransfer* t)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_thread) {
            static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
            Q_UNUSED(initialised)
            m_thread = new QThread;
            m_thread->setObjectName(QStringLiteral("peer-http"));
            m_connections = new PeerConnections;
            m_connections->moveToThread(m_thread);
            m_thread->start();
            qAddPostRoutine([] { instance().stop(); });
        }
        PeerConnections* connections = m_connections;
        QMetaObject::invokeMethod(connections, [connections, t] { connections->start(t); }, Qt::QueuedConnection);
    }

    void cancel(quint64 id)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_thread)
            return;
        PeerConnections* connections = m_connections;
        QMetaObject::invokeMethod(connections, [connections, id] { connections->cancel(id); }, Qt::QueuedConnection);
    }

    void stop()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_thread)
            return;
        PeerConnections* connections = m_connections;
        QMetaObject::invokeMethod(connections, [connections] { delete connections; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_connections = nullptr;
    }

    static PeerThread& instance()
    {
        static PeerThread thread;
        return thread;
    }

private:
    QMutex m_mutex;
    QThread* m_thread = nullptr;
    PeerConnections* m_connections = nullptr;
};

PeerTransfer* newPeerTransfer(const PeerRequest& request, int timeoutMs, qint64 maxBytes)
{
    static std::atomic<quint64> lastId{0};
    auto* t = new PeerTransfer;
    t->id = ++lastId;
    t->request = request;
    t->timeoutMs = timeoutMs;
    t->maxBytes = maxBytes;
    t->body = CappedBody(maxBytes);
    return t;
}

// Hands `t` to the peer thread as the work of `task`: cancelling the task ends the transfer.
void postPeerTransfer(PeerTransfer* t, const BackgroundTask& task)
{
    const quint64 id = t->id;
    PeerThread::instance().post(t);
    task.onCancel([id] { PeerThread::instance().cancel(id); });
}

} // namespace

void BoundedReply::sendAsync(const PeerRequest& request, int timeoutMs, qint64 maxBytes, QObject* context,
                             std::function<void(const BoundedReplyResult&)> done, Arrival arrival)
{
    const BackgroundTask task = arrival ? BackgroundWork::trackKeptToQuitEnd(context) : BackgroundWork::track(context);
    PeerTransfer* t = newPeerTransfer(request, timeoutMs, maxBytes);
    t->deliver = [task, done = std::move(done), arrival = std::move(arrival)](const BoundedReplyResult& result) {
        if (arrival)
            arrival(result);
        if (done)
            task.post([done, result] { done(result); });
        task.finish();
    };
    postPeerTransfer(t, task);
}

BoundedReplyResult BoundedReply::send(const PeerRequest& request, int timeoutMs, qint64 maxBytes,
                                      const BackgroundTask& owner, Arrival arrival)
{
    QEventLoop loop;
    // Outlives this call: an answer that arrives after the wait ended (the application quit) finds no loop
    // and is dropped where it is delivered.
    auto answer = std::make_shared<std::optional<BoundedReplyResult>>();
    // With an owner, its cancel ends the exchange (the quit's cancels an ordinary owner, and so this one);
    // an owner the quit leaves alone decides when its exchange is given up. One whose answer is taken on
    // arrival goes on to the quit's end, whoever waits.
    const bool kept = bool(arrival);
    const BackgroundTask task = kept ? BackgroundWork::trackKeptToQuitEnd(&loop)
        : owner.isNull()             ? BackgroundWork::track(&loop)
                                     : BackgroundWork::trackEndedByOwner(&loop);
    PeerTransfer* t = newPeerTransfer(request, timeoutMs, maxBytes);
    t->deliver = [task, answer, waiting = &loop, arrival = std::move(arrival)](const BoundedReplyResult& r) {
        if (arrival)
            arrival(r);
        task.post([answer, r, waiting] {
            *answer = r;
            waiting->quit();
        });
        task.finish();
    };
    postPeerTransfer(t, task);
    if (kept) {
        // Only the wait ends: the loop is told on its own thread, while it still lives.
        owner.onCancel([task, waiting = &loop] { task.post([waiting] { waiting->quit(); }); });
    } else {
        owner.onCancel([task] { task.cancel(); });
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (*answer)
        return **answer;
    if (kept)
        return peerFailure(BoundedReplyResult::NetworkError, 0, QStringLiteral("no longer waited for"));
    // The application quit during the wait, which ended every loop of this thread: the transfer goes too.
    task.cancel();
    task.finish();
    return peerFailure(BoundedReplyResult::NetworkError, 0, QStringLiteral("the application is ending"));
}

void BoundedReply::trustCertificates(const QByteArray& pem)
{
    QMutexLocker lock(&peerTrustMutex);
    peerTrustedPem += pem;
}
