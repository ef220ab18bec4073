/*
 * Answers from the kept result while it is fresh for the same address; otherwise pings the back
 * office and keeps what came of it, failures included. The mutex guards address, answer and expiry
 * as one set, taken once to read them and again to store them.
 */
#include "sync/CheckConnection.h"

#include "sync/BackOfficeRequest.h"
#include "sync/BackOfficeSettings.h"
#include "sync/SyncLog.h"

namespace {
constexpr int kPingTimeoutMs = 3000;
constexpr int kAnswerLifetimeMs = 10000;
} // namespace

CheckConnection& CheckConnection::sharedCheckConnection()
{
    static CheckConnection instance;
    return instance;
}

bool CheckConnection::isConnectionEnabledForSynchroUrl()
{
    const QUrl base = BackOfficeSettings::baseUrl(JSON_URL_DEFAULT);
    if (base.isEmpty())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_url == base && !m_validUntil.hasExpired())
            return m_answer;
    }
    // The lock is not held while waiting: a pool thread's check must not stall the main thread's.
    const BackOfficeAnswer answer =
        BackOfficeRequest::get(BackOfficeSettings::endpointUrl(base, QStringLiteral("ping")), kPingTimeoutMs);
    const bool reachable = answer.reached && answer.httpStatus == 200;
    if (!reachable)
        qCInfo(lcSync) << "back office not reachable:" << base.toDisplayString(QUrl::RemoveUserInfo)
                       << (answer.reached ? QStringLiteral("HTTP %1").arg(answer.httpStatus) : answer.failure);
    // Two threads that both found nothing fresh each ping; whichever finishes last leaves its
    // answer here.
    QMutexLocker lock(&m_mutex);
    m_url = base;
    m_answer = reachable;
    m_validUntil = QDeadlineTimer(kAnswerLifetimeMs);
    return reachable;
}

void CheckConnection::resetCachedAnswer()
{
    QMutexLocker lock(&m_mutex);
    m_url = QUrl();
    // A default-constructed deadline has already expired, so the next check pings.
    m_validUntil = QDeadlineTimer();
}
