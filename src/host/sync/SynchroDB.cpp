#include "sync/SynchroDB.h"

#include "core/FreedMemory.h"
#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "db/WriteTurns.h"
#include "sync/InitialPacket.h"
#include "sync/PacketFile.h"
#include "sync/SyncLog.h"
#include "sync/SynchroMethods.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QThread>

#include <exception>

namespace {

// The task of the packet the synchroniser's thread has in hand, and of its exchange with a peer.
thread_local const BackgroundTask* packetInHand = nullptr;
thread_local const BackgroundTask* exchangeInHand = nullptr;

// Of the quit's wait, what the synchroniser keeps to store what it received once the exchange under way is
// given up.
constexpr int kQuitStoreMs = 300;

bool isInitialPacket(const SynchroStatus& s)
{
    return s.tipos == SYNC_ACTION_RECEIVE && s.packet == SYNC_LOG_INITIAL_PACKET;
}

void fail(SynchroStatus& s, const Error& e)
{
    // The first failure is the one the user is told about.
    if (s.synchroHasError)
        return;
    s.status = -1;
    s.synchroHasError = true;
    s.error_text = e.errorMessage();
    s.error_code = e.code();
}

} // namespace

SynchroDB& SynchroDB::sharedSynchroDB()
{
    static SynchroDB instance;
    return instance;
}

SynchroDB::~SynchroDB()
{
    stopSynchronizer();
    delete m_thread;
}

void SynchroDB::setSynchroDelegate(std::shared_ptr<SynchroDelegateObject> delegate)
{
    QMutexLocker lock(&m_mutex);
    m_delegate = std::move(delegate);
}

std::shared_ptr<SynchroDelegateObject> SynchroDB::synchroDelegate() const
{
    QMutexLocker lock(&m_mutex);
    return m_delegate;
}

void SynchroDB::addPacket(const SynchroStatus& packet)
{
    QMutexLocker lock(&m_mutex);
    if (m_quit)
        return;
    m_queue.append(packet);
    ensureThread();
    m_wake.wakeAll();
}

void SynchroDB::addInitialPacketFile(const QString& path)
{
    SynchroStatus s;
    s.tipos = SYNC_ACTION_RECEIVE;
    s.packet = SYNC_LOG_INITIAL_PACKET;
    s.packetFile = path;
    addPacket(s);
}

bool SynchroDB::isRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_thread && m_thread->isRunning() && !m_stop;
}

// Called with m_mutex held.
void SynchroDB::ensureThread()
{
    if (m_thread && m_thread->isRunning() && !m_stop)
        return;
    if (m_thread) {
        if (QThread::currentThread() == m_thread) {
            // Stopped from a hook and given more work in the same breath: keep going.
            m_stop = false;
            return;
        }
        QThread* old = m_thread;
        m_thread = nullptr;
        m_mutex.unlock();
        old->wait();
        delete old;
        m_mutex.lock();
        if (m_thread)
            return;
    }
    m_stop = false;
    m_thread = QThread::create([this] { runLoop(); });
    m_thread->setObjectName(QStringLiteral("SynchroDB"));
    m_thread->start();
}

void SynchroDB::stopSynchronizer()
{
    QThread* thread = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_queue.clear();
        m_wake.wakeAll();
        thread = m_thread;
    }
    if (thread && QThread::currentThread() != thread)
        thread->wait();
}

bool SynchroDB::quitSynchronizer(int timeoutMs)
{
    QThread* thread = nullptr;
    BackgroundTask inHand;
    BackgroundTask exchange;
    {
        QMutexLocker lock(&m_mutex);
        m_quit = true;
        m_stop = true;
        m_queue.clear();
        m_wake.wakeAll();
        thread = m_thread;
        inHand = m_packetTask;
        exchange = m_exchangeTask;
    }
    // The packet starts nothing more; the exchange under way may still bring its answer (a provider's mark
    // it would not give twice), which the packet keeps and stores as it does any other.
    inHand.cancel();
    if (!thread || QThread::currentThread() == thread) {
        exchange.cancel();
        return !thread;
    }
    const QDeadlineTimer deadline(timeoutMs);
    if (thread->wait(QDeadlineTimer(qMax(0, timeoutMs - kQuitStoreMs))))
        return true;
    // The budget's end: the exchange is given up, and what came before it is stored.
    exchange.cancel();
    if (thread->wait(deadline))
        return true;
    qCWarning(lcSync) << "the synchroniser did not end within" << timeoutMs << "ms of the quit";
    return false;
}

BackgroundTask SynchroDB::currentPacketTask()
{
    return packetInHand ? *packetInHand : BackgroundTask();
}

BackgroundTask SynchroDB::currentExchangeTask()
{
    return exchangeInHand ? *exchangeInHand : BackgroundTask();
}

void SynchroDB::runLoop()
{
    for (;;) {
        SynchroStatus status;
        BackgroundTask task;
        BackgroundTask exchange;
        {
            QMutexLocker lock(&m_mutex);
            while (m_queue.isEmpty() && !m_stop)
                m_wake.wait(&m_mutex);
            if (m_stop)
                break;
            status = m_queue.takeFirst();
            // Counted as background work; the quit cancels it itself (quitSynchronizer), so as to tell the
            // packet's end from its exchange's.
            m_packetTask = BackgroundWork::trackEndedByOwner(nullptr);
            task = m_packetTask;
            // Its exchanges: cancelled with the packet, or by the quit within its budget.
            m_exchangeTask = BackgroundWork::trackEndedByOwner(nullptr);
            exchange = m_exchangeTask;
        }
        task.onCancel([this, exchange] {
            QMutexLocker lock(&m_mutex);
            if (!m_quit)
                exchange.cancel();
        });
        packetInHand = &task;
        exchangeInHand = &exchange;
        runPacket(status);
        packetInHand = nullptr;
        exchangeInHand = nullptr;
        task.finish();
        exchange.finish();
        QMutexLocker lock(&m_mutex);
        m_packetTask = BackgroundTask();
        m_exchangeTask = BackgroundTask();
    }
    DatabaseConnection::closeForCurrentThread();
}

void SynchroDB::runPacket(SynchroStatus& status)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const auto delegate = synchroDelegate();
    const bool initial = isInitialPacket(status);
    // Read a row at a time as it is written: a catalogue's packet is never held whole.
    PacketFile packet;
    status.status = 1;
    try {
        if (initial) {
            Error e;
            if (!packet.open(status.packetFile, &e))
                fail(status, e);
        }
        if (delegate)
            delegate->synchroDBPreparePacketSynchroStatusWithDbConnection(this, status, db);
        if (delegate)
            delegate->synchroDBSendDataForPacketSynchroStatus(this, status);
        if (initial && !status.synchroHasError) {
            Error e;
            // The counter's saves go first: the packet writes in pieces and waits between them.
            const WriteTurns::Background background;
            if (!InitialPacket::apply(packet, db, &status.tables, &e, status.packetFile))
                fail(status, e);
            // A catalogue's rows passed through the allocator.
            FreedMemory::giveBack();
        }
        if (delegate)
            delegate->synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(this, status, db);
    } catch (const std::exception& ex) {
        fail(status, Error::errorWithTranslationKey(QStringLiteral("alertMessageSyncPacketFailed")).withDetail(ex.what()));
    }
    if (status.status == -1)
        status.synchroHasError = true;
    if (status.synchroHasError)
        qCWarning(lcSync) << "packet" << status.packet << "failed:" << status.error_text;

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.postNotificationName(SYNC_POST_NOTIF, {}, SynchroMethods::userInfoForStatus(status));
    if (initial)
        center.postNotificationName(SYNC_COMPLETED_INITIALIZATION_NOTIF, {}, SynchroMethods::userInfoForStatus(status));
}

bool SynchroDB::applyInitialPacketFile(const QString& path, Error* error)
{
    PacketFile packet;
    return packet.open(path, error) && InitialPacket::apply(packet, DatabaseConnection::forCurrentThread(), nullptr, error);
}
