#pragma once

#include "concurrent/BackgroundWork.h"
#include "core/Error.h"
#include "sync/SynchroDelegateObject.h"
#include "sync/SynchroStatus.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <memory>

class QThread;

// The synchroniser: runs packets one after another on its own thread. Each packet goes prepare -> send ->
// complete; the synchroniser does its own part of each step (reading and applying a received packet) and
// calls the delegate's hook after it. After each packet it posts SYNC_POST_NOTIF, and after the initial
// packet SYNC_COMPLETED_INITIALIZATION_NOTIF, both with the packet's status in the userInfo.
class SynchroDB {
public:
    static SynchroDB& sharedSynchroDB();
    ~SynchroDB();

    // The delegate lives as long as the synchroniser holds it.
    void setSynchroDelegate(std::shared_ptr<SynchroDelegateObject> delegate);
    std::shared_ptr<SynchroDelegateObject> synchroDelegate() const;

    // Queues a packet; the thread starts when it is not running.
    void addPacket(const SynchroStatus& packet);
    // Queues the initial packet read from a file.
    void addInitialPacketFile(const QString& path);
    // Drops the queued packets and ends the thread once the packet in hand (if any) is done. Called from the
    // synchroniser's own thread (a hook, an observer there) it only asks, without waiting.
    void stopSynchronizer();
    // The application's quit, before any of the process's statics go: drops what is queued, cancels the
    // packet in hand (it starts nothing more; what it has received is still stored by its completion), lets
    // the exchange under way end until shortly before `timeoutMs` and gives it up then, and waits at most
    // `timeoutMs` for the thread to end. No packet is taken afterwards. True when the thread has ended.
    bool quitSynchronizer(int timeoutMs);
    bool isRunning() const;
    // The packet in hand's own task, on the synchroniser's thread (empty elsewhere): cancelled by the quit,
    // so that the packet's steps stop between two pieces of work and its exchanges end.
    static BackgroundTask currentPacketTask();
    // The task the packet in hand gives its exchanges with a peer as owner, on the synchroniser's thread
    // (empty elsewhere): cancelled with the packet, except at the quit, which lets an exchange under way
    // bring its answer within the quit's budget.
    static BackgroundTask currentExchangeTask();

    // Applies the initial packet in a file on the calling thread's connection, in one transaction.
    static bool applyInitialPacketFile(const QString& path, Error* error = nullptr);

private:
    SynchroDB() = default;
    void ensureThread();
    void runLoop();
    void runPacket(SynchroStatus& status);

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<SynchroStatus> m_queue;
    bool m_stop = false;
    bool m_quit = false;
    BackgroundTask m_packetTask;
    BackgroundTask m_exchangeTask;
    QThread* m_thread = nullptr;
    std::shared_ptr<SynchroDelegateObject> m_delegate;
};
