/*
 * Runs one SMTP conversation with libcurl's easy interface and turns its outcome into an Error.
 * send() checks the relay's URL, gathers everything libcurl will point to in an SmtpExchange, sets
 * the options and blocks in curl_easy_perform(). Meanwhile libcurl calls back for the next piece
 * of the message, for each reply line, for opening and closing the socket, and for the cancel
 * question. The exchange must stay in place until the handle is cleaned up, as the callbacks work
 * on its members.
 */
#include "mail/SmtpTransfer.h"

#include <QList>
#include <QUrl>

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The message is borrowed, not copied; the offset is how much libcurl has already taken.
struct UploadSource {
    const QByteArray* data = nullptr;
    qsizetype offset = 0;
};

// Hands out the message in pieces as large as libcurl's buffer. With 100000 bytes and a buffer of
// 65536, the calls return 65536, then 34464, then 0, which tells libcurl that the upload is
// complete.
size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* source = static_cast<UploadSource*>(user);
    const qsizetype left = source->data->size() - source->offset;
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    if (n > 0) {
        std::memcpy(buffer, source->data->constData() + source->offset, size_t(n));
        source->offset += n;
    }
    return size_t(n);
}

// libcurl hands every reply line of the server to the header callback: the last one is kept for the error.
size_t keepReply(char* buffer, size_t size, size_t count, void* user)
{
    auto* replies = static_cast<QList<QByteArray>*>(user);
    const QByteArray line = QByteArray(buffer, qsizetype(size * count)).trimmed();
    if (!line.isEmpty())
        replies->append(line);
    // Any other number than the one received would make libcurl end the transfer with an error, so
    // empty lines are counted too.
    return size * count;
}

// The conversation's socket, and the task's cancel. A cancelled transfer shuts its socket down: libcurl's
// own abort would still wait, closing the connection, for the server to answer its QUIT.
struct Conversation {
    const std::function<bool()>* cancelled = nullptr;
    curl_socket_t socket = CURL_SOCKET_BAD;
};

// Opens the socket in libcurl's place so that answerCancel() knows which one to shut down. A
// failed socket() gives -1, which is CURL_SOCKET_BAD, and libcurl sees the failure itself.
// SOCK_CLOEXEC keeps the descriptor out of programs started meanwhile.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    auto* conversation = static_cast<Conversation*>(user);
    conversation->socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    return conversation->socket;
}

// libcurl may open a second socket for another address of the host before it closes the first.
// With 7 and then 8 opened, closing 7 must leave 8 on record; closing 8 forgets it, so that a
// later cancel cannot shut down a reused number.
int closeSocket(void* user, curl_socket_t socket)
{
    auto* conversation = static_cast<Conversation*>(user);
    if (conversation->socket == socket)
        conversation->socket = CURL_SOCKET_BAD;
    return ::close(socket);
}

// libcurl asks about once a second and after every piece of data: a non-zero answer ends the transfer.
int answerCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* conversation = static_cast<Conversation*>(user);
    // An empty function means the caller cannot cancel; calling it would throw, so it is tested
    // first.
    if (!*conversation->cancelled || !(*conversation->cancelled)())
        return 0;
    // Only shut down here: the descriptor still belongs to libcurl, which closes it through
    // closeSocket().
    if (conversation->socket != CURL_SOCKET_BAD)
        ::shutdown(conversation->socket, SHUT_RDWR);
    return 1;
}

// Sends may start on several pool threads at once, while libcurl's global set-up has to run a
// single time before the first handle.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Error failure(const QString& reason)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailNotSent"))
        .withArguments({reason})
        .withDetail(reason);
}

// What libcurl reads and fills during one conversation; it outlives the transfer, in place.
struct SmtpExchange {
    // The members are initialised in the order they are declared, so `to` must stay above
    // `recipients`, which is built from it. The message and the cancel function are kept by
    // address and must outlive the exchange.
    SmtpExchange(const EmailSettingsValues& settings, const QString& password, const QString& sender,
                 const QString& recipient, const QByteArray& message, const std::function<bool()>& cancelled)
        : url(settings.relayUrl.toUtf8())
        , from("<" + sender.toLatin1() + ">")
        , to("<" + recipient.toLatin1() + ">")
        , user(settings.user.toUtf8())
        , secret(password.toUtf8())
        , recipients(curl_slist_append(nullptr, to.constData()))
        , source{&message, 0}
        , conversation{&cancelled}
    {
    }
    // A copy would share the recipient list, and libcurl would go on pointing to the members of
    // the first object.
    SmtpExchange(const SmtpExchange&) = delete;
    SmtpExchange& operator=(const SmtpExchange&) = delete;

    const QByteArray url;
    const QByteArray from;
    const QByteArray to;
    const QByteArray user;
    QByteArray secret;
    curl_slist* recipients = nullptr;
    UploadSource source;
    QList<QByteArray> replies;
    // Starts empty, so that conversationFailure() can tell whether libcurl wrote a reason.
    char reason[CURL_ERROR_SIZE] = {0};
    Conversation conversation;
};

void setConversationOptions(CURL* curl, const EmailSettingsValues& settings, bool startTls, SmtpExchange& x)
{
    curl_easy_setopt(curl, CURLOPT_URL, x.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, x.from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, x.recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &x.source);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(x.source.data->size()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keepReply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &x.replies);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, x.reason);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    // The limit on each reply, set next, takes whole seconds and is rounded up: 1500 ms gives 2.
    // It is at least 1, as 0 would not set a limit of this length.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(settings.totalTimeoutMs));
    // Without it a relay that takes the message and never answers its end is waited for far beyond the limit.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, long((settings.totalTimeoutMs + 999) / 1000)));
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &x.conversation);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &x.conversation);
    // Progress calls are off by default; without this line answerCancel() would never be asked.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, answerCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x.conversation);
    // Keeps libcurl from using signals for its time-outs, which does not suit a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Nothing of the conversation (the login among it) is ever written out.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 also requires the certificate to carry the relay's host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // With this level the transfer fails when the relay offers no TLS, instead of going on
    // unencrypted.
    if (startTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, x.user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, x.secret.constData());
    }
}

// A conversation that failed, in the user's words: the server's own when it refused (its last reply line),
// else libcurl's reason.
Error conversationFailure(CURLcode code, long reply, const SmtpExchange& x, const QString& relayUrl)
{
    QString why;
    // The code alone decides whose words are used: after a 550 it is the server's last line, but
    // when the connection drops after a 250 that line would mislead, so libcurl's reason is taken.
    if (reply >= 400 && !x.replies.isEmpty())
        why = QString::fromUtf8(x.replies.constLast());
    else if (x.reason[0])
        why = QString::fromUtf8(x.reason);
    else
        why = QString::fromUtf8(curl_easy_strerror(code));
    Error e = failure(why);
    // A cancel and a time-out get messages of their own; the reason found above remains only as
    // the detail.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        e = Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailCancelled")).withDetail(why);
    else if (code == CURLE_OPERATION_TIMEDOUT)
        e = Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailTimedOut"))
                .withArguments({relayUrl})
                .withDetail(why);
    return e;
}

} // namespace

Error SmtpTransfer::send(const EmailSettingsValues& settings, const QString& password, const QString& sender,
                         const QString& recipient, const QByteArray& message, const std::function<bool()>& cancelled)
{
    const QUrl relay(settings.relayUrl);
    const QString scheme = relay.scheme().toLower();
    // Refused before libcurl is touched: an address without a scheme, one without a host, or
    // another scheme such as http.
    if (!relay.isValid() || relay.host().isEmpty()
        || (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")))
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailRelayInvalid"))
            .withArguments({settings.relayUrl});

    initialiseCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return failure(QStringLiteral("libcurl"));

    // Created only once there is a handle, so the returns above have no recipient list to free.
    SmtpExchange exchange(settings, password, sender, recipient, message, cancelled);
    // An smtps connection is encrypted from its start, so STARTTLS is asked for only with smtp.
    setConversationOptions(curl, settings, settings.startTls && scheme == QLatin1String("smtp"), exchange);
    const CURLcode code = curl_easy_perform(curl);
    // Stays 0 when no reply arrived, which conversationFailure() takes as no refusal by the
    // server.
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_slist_free_all(exchange.recipients);
    // The cleanup may still close the connection and call closeSocket(), so the exchange has to be
    // alive here; the password is wiped only afterwards.
    curl_easy_cleanup(curl);
    exchange.secret.fill('\0');

    if (code == CURLE_OK)
        return {};
    return conversationFailure(code, reply, exchange, settings.relayUrl);
}
