#include "PacketFixture.h"

#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"

#include <QJsonArray>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Records each hook with the packet it saw; the send packet is worked on the way the e-invoicing delegate
// does: prepare fills the transfer list, send reads it and reports a failure, complete writes on the
// connection it is given.
class RecordingDelegate : public SynchroDelegateObject {
public:
    void synchroDBPreparePacketSynchroStatusWithDbConnection(SynchroDB* synchroDB, SynchroStatus& status,
                                                             DatabaseConnection& db) override
    {
        note("prepare", status);
        if (status.tipos == SYNC_ACTION_SEND_API) {
            const Rows rows = db.query(QStringLiteral("SELECT code FROM sync_probe ORDER BY code"));
            for (const Row& r : rows)
                status.transferDataArray << r.value(QStringLiteral("code"));
        }
        if (gate)
            gate->acquire();
        if (stopInPrepare)
            synchroDB->stopSynchronizer();
    }
    void synchroDBSendDataForPacketSynchroStatus(SynchroDB*, SynchroStatus& status) override
    {
        note("send", status);
        if (status.tipos == SYNC_ACTION_SEND_API && status.transferDataArray.size() == 2) {
            status.status = -1;
            status.error_text = QStringLiteral("provider refused B");
        }
    }
    void synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(SynchroDB*, SynchroStatus& status,
                                                                      DatabaseConnection& db) override
    {
        note("complete", status);
        if (status.tipos == SYNC_ACTION_SEND_API)
            db.execute(QStringLiteral("UPDATE sync_probe SET price = 9 WHERE code = 'A'"));
    }

    QStringList calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    bool onMainThread()
    {
        QMutexLocker lock(&m_mutex);
        return m_onMain;
    }
    std::atomic<bool> stopInPrepare = false;
    QSemaphore* gate = nullptr;
    QThread* mainThread = QThread::currentThread();

private:
    void note(const char* hook, const SynchroStatus& status)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("%1 %2 (%3)").arg(status.packet, QLatin1String(hook)).arg(status.transferDataArray.size());
        m_onMain = m_onMain || QThread::currentThread() == mainThread;
    }
    QMutex m_mutex;
    QStringList m_calls;
    bool m_onMain = false;
};

class SynchroDBTest : public ::testing::Test, public PacketFixture {
protected:
    void SetUp() override
    {
        SynchroDB::sharedSynchroDB().setSynchroDelegate(delegate);
        for (const QString& name : {SYNC_POST_NOTIF, SYNC_COMPLETED_INITIALIZATION_NOTIF}) {
            NotificationCenter::defaultCenter().addObserver(&observer, name, [this](const Notification& n) {
                received << n;
            });
        }
    }
    void TearDown() override
    {
        SynchroDB::sharedSynchroDB().stopSynchronizer();
        SynchroDB::sharedSynchroDB().setSynchroDelegate(nullptr);
    }
    bool waitForNotifications(int count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, 60000);
    }
    SynchroStatus statusOf(int index) { return *SynchroMethods::synchroStatusFromNotification(received.at(index)); }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    QObject observer;
    QList<Notification> received;
};

SynchroStatus sendPacket()
{
    SynchroStatus s;
    s.tipos = SYNC_ACTION_SEND_API;
    s.packet = QStringLiteral("EInvoicing");
    return s;
}

} // namespace

TEST_F(SynchroDBTest, ASendPacketGoesThroughTheHooksInOrderOffTheMainThreadAndIsPostedAfter)
{
    db.exec("INSERT INTO sync_probe (code, line, descr, price) VALUES ('A', 1, 'Apple', 1), ('B', 1, 'Bread', 2)");
    SynchroDB::sharedSynchroDB().addPacket(sendPacket());
    ASSERT_TRUE(waitForNotifications(1));

    // One status object travels through the three hooks: what prepare put in, send and complete see.
    EXPECT_EQ(delegate->calls(),
              (QStringList{"EInvoicing prepare (0)", "EInvoicing send (2)", "EInvoicing complete (2)"}));
    EXPECT_FALSE(delegate->onMainThread());
    EXPECT_EQ(received.at(0).name, SYNC_POST_NOTIF);
    const SynchroStatus posted = statusOf(0);
    EXPECT_EQ(posted.status, -1);
    EXPECT_TRUE(posted.synchroHasError);
    EXPECT_EQ(posted.error_text, QStringLiteral("provider refused B"));
    EXPECT_EQ(posted.transferDataArray, (QVariantList{"A", "B"}));
    EXPECT_TRUE(SynchroMethods::getSynchroStatusForModuleAndNotification(QStringLiteral("EInvoicing"), received.at(0)));
    EXPECT_FALSE(SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_LOG_INITIAL_PACKET, received.at(0)));
    // Complete wrote on the synchroniser's connection to the same database.
    EXPECT_EQ(db.scalar("SELECT price FROM sync_probe WHERE code = 'A'"), 9);
}

TEST_F(SynchroDBTest, TheInitialPacketIsAppliedOnTheSynchroniserAndReportsCompletion)
{
    SynchroDB::sharedSynchroDB().addInitialPacketFile(
        writePacket(probePacket({QJsonObject{{"code", "A"}, {"line", 1}, {"descr", "Apple"}}})));
    ASSERT_TRUE(waitForNotifications(2));

    EXPECT_EQ(received.at(0).name, SYNC_POST_NOTIF);
    EXPECT_EQ(received.at(1).name, SYNC_COMPLETED_INITIALIZATION_NOTIF);
    const auto status = SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_LOG_INITIAL_PACKET, received.at(1));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->synchroHasError);
    EXPECT_EQ(status->status, 1);
    EXPECT_EQ(status->tables, QStringList{"sync_probe"});
    EXPECT_EQ(probeCount(), 1);
    EXPECT_TRUE(RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")));
    // The delegate saw the packet too, and left it alone.
    EXPECT_EQ(delegate->calls(), (QStringList{"initial prepare (0)", "initial send (0)", "initial complete (0)"}));

    SynchroMethods::enableSyncNotificationModule(SYNC_LOG_INITIAL_PACKET);
    EXPECT_TRUE(SynchroMethods::shouldRefreshSyncNotificationModuleForTableWithNotification(
        SYNC_LOG_INITIAL_PACKET, QStringLiteral("sync_probe"), received.at(0)));
    EXPECT_FALSE(SynchroMethods::shouldRefreshSyncNotificationModuleForTableWithNotification(
        SYNC_LOG_INITIAL_PACKET, QStringLiteral("dt"), received.at(0)));
}

TEST_F(SynchroDBTest, AFailedInitialPacketReportsItsErrorAndChangesNothing)
{
    QJsonObject bad{{"code", "A"}, {"line", 1}, {"descr", "Apple"}, {"colour", "red"}};
    SynchroDB::sharedSynchroDB().addInitialPacketFile(writePacket(probePacket({bad})));
    ASSERT_TRUE(waitForNotifications(2));

    const auto status = SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_LOG_INITIAL_PACKET, received.at(1));
    ASSERT_TRUE(status);
    EXPECT_EQ(received.at(1).name, SYNC_COMPLETED_INITIALIZATION_NOTIF);
    EXPECT_TRUE(status->synchroHasError);
    EXPECT_EQ(status->status, -1);
    EXPECT_TRUE(status->error_text.contains(QStringLiteral("colour"))) << status->error_text.toStdString();
    EXPECT_EQ(probeCount(), 0);
    EXPECT_FALSE(RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")));
}

TEST_F(SynchroDBTest, StoppingDropsTheQueuedPacketsAndANewPacketStartsItAgain)
{
    QSemaphore gate;
    delegate->gate = &gate;
    delegate->stopInPrepare = true;
    SynchroStatus first = sendPacket();
    first.packet = QStringLiteral("first");
    SynchroStatus second = sendPacket();
    second.packet = QStringLiteral("second");
    SynchroDB::sharedSynchroDB().addPacket(first);
    SynchroDB::sharedSynchroDB().addPacket(second);
    gate.release();
    ASSERT_TRUE(waitForNotifications(1));
    SynchroDB::sharedSynchroDB().stopSynchronizer();

    // The packet in hand was finished; the one behind it never ran.
    EXPECT_EQ(statusOf(0).packet, QStringLiteral("first"));
    EXPECT_FALSE(SynchroDB::sharedSynchroDB().isRunning());
    EXPECT_FALSE(delegate->calls().join(' ').contains(QStringLiteral("second")));

    delegate->stopInPrepare = false;
    delegate->gate = nullptr;
    SynchroStatus third = sendPacket();
    third.packet = QStringLiteral("third");
    SynchroDB::sharedSynchroDB().addPacket(third);
    ASSERT_TRUE(waitForNotifications(2));
    EXPECT_EQ(statusOf(1).packet, QStringLiteral("third"));
    EXPECT_EQ(received.size(), 2);
}
