#include "mail/SmtpTransfer.h"

#include <QList>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

struct UploadSource {
    const QByteArray* data = nullptr;
    qsizetype offset = 0;
};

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
    return size * count;
}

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

} // namespace

Error SmtpTransfer::send(const EmailSettingsValues& settings, const QString& password, const QString& sender,
                         const QString& recipient, const QByteArray& message)
{
    const QUrl relay(settings.relayUrl);
    const QString scheme = relay.scheme().toLower();
    if (!relay.isValid() || relay.host().isEmpty()
        || (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")))
        return Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailRelayInvalid"))
            .withArguments({settings.relayUrl});

    initialiseCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return failure(QStringLiteral("libcurl"));

    const QByteArray url = settings.relayUrl.toUtf8();
    const QByteArray from = "<" + sender.toLatin1() + ">";
    const QByteArray to = "<" + recipient.toLatin1() + ">";
    const QByteArray user = settings.user.toUtf8();
    QByteArray secret = password.toUtf8();
    curl_slist* recipients = curl_slist_append(nullptr, to.constData());
    UploadSource source{&message, 0};
    QList<QByteArray> replies;
    char reason[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keepReply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &replies);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(settings.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Nothing of the conversation (the login among it) is ever written out.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (settings.startTls && scheme == QLatin1String("smtp"))
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData());
    }

    const CURLcode code = curl_easy_perform(curl);
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    secret.fill('\0');

    if (code == CURLE_OK)
        return {};
    // The server's own words when it refused (its last reply line), else libcurl's reason.
    QString why;
    if (reply >= 400 && !replies.isEmpty())
        why = QString::fromUtf8(replies.constLast());
    else if (reason[0])
        why = QString::fromUtf8(reason);
    else
        why = QString::fromUtf8(curl_easy_strerror(code));
    Error e = failure(why);
    if (code == CURLE_OPERATION_TIMEDOUT)
        e = Error::errorWithTranslationKey(QStringLiteral("alertMessageEmailTimedOut"))
                .withArguments({settings.relayUrl})
                .withDetail(why);
    return e;
}
