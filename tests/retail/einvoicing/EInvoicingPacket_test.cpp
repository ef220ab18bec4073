#include "EInvoicingFixture.h"

#include "support/SmallDisk.h"

#include "core/DataFolder.h"
#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/einvoicing/EInvoicingResendScheduler.h"
#include "retail/shared/MyDataService.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shell/SynchroRetail.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QJsonObject>

#include <functional>

#include <unistd.h>

using Mode = FakeEInvoicingProvider::Mode;

namespace {

// The synchroniser's three calls for one packet, on this thread.
SynchroStatus runPacket(SynchroStatus status)
{
    SynchroRetail delegate;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    status.status = 1;
    delegate.synchroDBPreparePacketSynchroStatusWithDbConnection(nullptr, status, db);
    delegate.synchroDBSendDataForPacketSynchroStatus(nullptr, status);
    delegate.synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(nullptr, status, db);
    return status;
}

// The test's database moved onto a small disk for as long as it lives, then back (its connection closed, so
// the disk can be unmounted).
struct DatabaseOnDisk {
    DatabaseOnDisk(const QString& path, const SmallDisk& disk)
        : original(path)
    {
        const QString onDisk = disk.path() + QStringLiteral("/tameio.sqlite");
        DatabaseConnection::forCurrentThread().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        moved = QFile::copy(path, onDisk);
        DatabaseConnection::setDatabaseFile(onDisk);
        PersistentRecord::uncacheAllModels();
    }
    ~DatabaseOnDisk()
    {
        DatabaseConnection::setDatabaseFile(original);
        DatabaseConnection::closeForCurrentThread();
        PersistentRecord::uncacheAllModels();
    }
    QString original;
    bool moved = false;
};

} // namespace

TEST_F(EInvoicingTest, PacketResendsEveryTraceAndReportsTheFirstFailure)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    unsentTrace(2, 0, "S-2", "2024-03-15 09:00:00.000");
    unsentTrace(3, -1, "S-3", "2024-03-15 08:00:00.000");
    provider.queueModes({Mode::Accept, Mode::Refuse, Mode::Accept});

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const SynchroStatus status = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(status.status, -1);
    EXPECT_EQ(status.error_code, 0);
    EXPECT_EQ(status.error_text, Error::errorWithTranslationKey("alertMessageCommunicationProblem").errorMessage());
    EXPECT_EQ(status.total_statements, 3);
    EXPECT_EQ(EInvoicingPacket::tracesOfStatus(status).size(), 3);

    const auto requests = provider.receivedRequests();
    ASSERT_EQ(requests.size(), 3);
    QList<int> delayed;
    for (const auto& r : requests) {
        const QJsonObject doc = parse(r.body);
        delayed << doc.value("isDelayedCode").toInt();
        // As wall-clock texts: in the hour the autumn change repeats a time without its offset names no one moment.
        EXPECT_GE(doc.value("dateIssued").toString(), before.toString("yyyy-MM-dd'T'HH:mm:ss.zzz"))
            << "a resend carries its own time";
    }
    EXPECT_EQ(delayed, (QList<int>{1, 2, 1}));

    PersistentRecord::uncacheAllModels();
    EXPECT_EQ(count("select status from mydata_document_trace where map = 1"), 1);
    EXPECT_EQ(count("select status from mydata_document_trace where map = 2"), 0);
    EXPECT_EQ(count("select status from mydata_document_trace where map = 3"), 1);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where send_data is not null and send_data <> ''"), 1);
    EXPECT_EQ(count("select count(1) from mydata_document_trace_log"), 3);

    // Nothing left but the refused one; a run of another packet leaves everything alone.
    SynchroStatus other = EInvoicingPacket::newPacketStatus();
    other.packet = QStringLiteral("Other");
    EXPECT_EQ(runPacket(other).transferDataArray.size(), 0);
    EXPECT_EQ(provider.postCount(), 3);
}

TEST_F(EInvoicingTest, PacketWithNothingToSendLeavesItsStatusAlone)
{
    const SynchroStatus status = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.total_statements, 0);
    EXPECT_EQ(provider.postCount(), 0);
}

TEST_F(EInvoicingTest, PacketKeepsACancellationAndSkipsADocumentInFlight)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    unsentTrace(2, -1, "S-2", "2024-03-15 09:00:00.000");
    ASSERT_TRUE(EInvoicingMethods::tryBeginSendingDocument(2, "PDA01"));

    SynchroRetail delegate;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    SynchroStatus status = EInvoicingPacket::newPacketStatus();
    delegate.synchroDBPreparePacketSynchroStatusWithDbConnection(nullptr, status, db);
    ASSERT_EQ(status.transferDataArray.size(), 2);
    delegate.synchroDBSendDataForPacketSynchroStatus(nullptr, status);
    // Cancelled by the till between the post and the save.
    db.execute(QStringLiteral("update mydata_document_trace set canceled = 1 where map = 1"));
    delegate.synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(nullptr, status, db);
    EInvoicingMethods::endSendingDocument(2, "PDA01");

    EXPECT_EQ(provider.postCount(), 1) << "the document a sale is posting is left for the next run";
    EXPECT_EQ(count("select canceled from mydata_document_trace where map = 1"), 1);
    EXPECT_EQ(count("select status from mydata_document_trace where map = 1"), -1);
    EXPECT_FALSE(EInvoicingMethods::isSendingDocument(1, "PDA01"));
}

TEST_F(EInvoicingTest, SchedulerQueuesOnePacketAtATime)
{
    auto& synchro = SynchroDB::sharedSynchroDB();
    synchro.setSynchroDelegate(std::make_shared<SynchroRetail>());
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    {
        EInvoicingResendScheduler scheduler;
        int done = 0;
        QObject observer;
        SynchroMethods::registerSyncNotificationsToWithSelector(&observer, [&](const Notification& n) {
            if (SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_SEND_API_EINVOICING, n))
                ++done;
        });
        EXPECT_TRUE(scheduler.queuePacket());
        EXPECT_FALSE(scheduler.queuePacket()) << "never a second while one is queued or running";
        QDeadlineTimer deadline(10000);
        while (done == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(done, 1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(scheduler.isPacketPending());
        EXPECT_TRUE(scheduler.queuePacket());
        deadline = QDeadlineTimer(10000);
        while (done == 1 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(done, 2);
    }
    synchro.stopSynchronizer();
    synchro.setSynchroDelegate(nullptr);
    EXPECT_EQ(provider.postCount(), 1) << "authenticated by the first run, so not posted by the second";
}

// The first post was answered and the answer lost (a kill): the platform holds the document and answers
// 228. That is kept as such, never posted again by the resend, and the sale's own send says so.
TEST_F(EInvoicingTest, ADocumentThePlatformAlreadyHoldsIsNotPostedAgain)
{
    auto sale = caseASale();
    provider.setMode(Mode::Duplicate);
    const SynchroStatus first = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 1);
    EXPECT_EQ(first.error_text, Error::errorWithTranslationKey("alertMessageEInvoicingAlreadyHeld")
                                    .withArguments({storedTrace(*sale)->message().trimmed()})
                                    .errorMessage());
    const auto trace = storedTrace(*sale);
    EXPECT_EQ(trace->status(), EInvoicingMethods::HeldByPlatformStatus);
    EXPECT_TRUE(trace->message().contains("228")) << trace->message().toStdString();
    EXPECT_TRUE(trace->message().contains("Duplicate")) << trace->message().toStdString();
    EXPECT_TRUE(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value().isEmpty());

    runPacket(EInvoicingPacket::newPacketStatus());
    PersistentRecord::uncacheAllModels();
    auto again = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(again->loadTransaction(Dt::loadWithKey({*sale->dt()->map(), sale->dt()->pda()}), &error));
    EXPECT_FALSE(again->shouldAuthenticateMyDataDocumentTrace());
    bool called = false;
    EInvoicingMethods::sendInvoicingDataForTranObject(again, [&](bool sent, const Error&, const auto&) {
        called = true;
        EXPECT_FALSE(sent);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(provider.postCount(), 1);
    // It still counts among the register's documents that are not authenticated.
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status <> 1"), 1);
}

// The disk is full when the provider's answers come back: three documents accepted, no mark saved. That is
// not a success: the run says so (log, and the scheduler's alert to the cashier), keeps the answers, and the
// next run, with room again, saves them without posting any document a second time (which would only earn
// "duplicate" and lose the marks for good).
TEST_F(EInvoicingTest, AnswersASaveCouldNotStoreAreKeptAndSavedWithoutPostingAgain)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    unsentTrace(2, -1, "S-2", "2024-03-15 09:00:00.000");
    unsentTrace(3, 0, "S-3", "2024-03-15 08:00:00.000");
    SmallDisk disk(qint64(QFile(db.path()).size()) + 8 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const DatabaseOnDisk back(db.path(), disk);
    ASSERT_TRUE(back.moved);
    ASSERT_EQ(count("select count(1) from mydata_document_trace"), 3);
    ASSERT_GT(disk.fill(), 0);

    EInvoicingResendScheduler scheduler;
    QSignalSpy told(&scheduler, &EInvoicingResendScheduler::answersNotStored);
    SynchroStatus full = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 3);
    EXPECT_EQ(full.status, -1) << "a save that failed is no success";
    EXPECT_EQ(full.error_code, EInvoicingPacket::AnswersNotStoredCode);
    EXPECT_TRUE(full.error_text.startsWith(Language::translate("alertMessageEInvoicingAnswersNotStored").section('%', 0, 0)))
        << full.error_text.toStdString();
    EXPECT_TRUE(full.error_text.contains('3')) << full.error_text.toStdString();
    EXPECT_TRUE(EInvoicingPacket::tracesOfStatus(full).isEmpty()) << "nothing is shown as saved";
    EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 3);
    // The cashier hears it through the scheduler, as the synchroniser reports the run.
    full.synchroHasError = true;
    NotificationCenter::defaultCenter().postNotificationName(SYNC_POST_NOTIF, {}, SynchroMethods::userInfoForStatus(full));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().first().toString(), full.error_text);

    PersistentRecord::uncacheAllModels();
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 0);

    disk.release();
    const SynchroStatus freed = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 3) << "saved again, not posted again";
    EXPECT_EQ(freed.status, 1) << freed.error_text.toStdString();
    EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 0);
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::closeForCurrentThread();
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1 and mark is not null and mark <> ''"), 3);
    EXPECT_EQ(count("select count(distinct mark) from mydata_document_trace"), 3);
    EXPECT_TRUE(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value().isEmpty());
}

// A document the platform already holds (stored as such by the sale's own send while the resend was
// collecting) is not posted again by the resend either.
TEST_F(EInvoicingTest, TheResendLeavesADocumentThePlatformHoldsMeanwhile)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    SynchroRetail delegate;
    DatabaseConnection& here = DatabaseConnection::forCurrentThread();
    SynchroStatus status = EInvoicingPacket::newPacketStatus();
    delegate.synchroDBPreparePacketSynchroStatusWithDbConnection(nullptr, status, here);
    ASSERT_EQ(status.transferDataArray.size(), 1);
    here.execute(QStringLiteral("update mydata_document_trace set status = ? where map = 1"),
                 {EInvoicingMethods::HeldByPlatformStatus});
    PersistentRecord::uncacheAllModels();
    delegate.synchroDBSendDataForPacketSynchroStatus(nullptr, status);
    delegate.synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(nullptr, status, here);
    EXPECT_EQ(provider.postCount(), 0);
    EXPECT_EQ(count("select status from mydata_document_trace where map = 1"), EInvoicingMethods::HeldByPlatformStatus);
}

// The sale's own send gets its mark while the disk is full: the save fails (the cashier is told there), and
// the resend, with room again, saves that answer instead of posting the document a second time.
TEST_F(EInvoicingTest, ASalesAnswerItCouldNotSaveIsSavedByTheResend)
{
    auto sale = caseASale();
    SmallDisk disk(qint64(QFile(db.path()).size()) + 8 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const DatabaseOnDisk back(db.path(), disk);
    ASSERT_TRUE(back.moved);
    ASSERT_EQ(count("select count(1) from mydata_document_trace where status <> 1"), 1);
    ASSERT_GT(disk.fill(), 0);

    bool done = false;
    std::shared_ptr<MyDataDocumentTrace> answer;
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, [&](bool, const Error&, const auto& trace) {
        answer = trace;
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done);
    ASSERT_TRUE(answer && answer->hasBeenAuthenticated());
    Error error;
    EXPECT_FALSE(sale->updateMyDataDocumentTraceWithError(answer, &error));
    EXPECT_TRUE(error) << "the failed save is said";
    EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 1);

    disk.release();
    const SynchroStatus freed = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(freed.status, 1) << freed.error_text.toStdString();
    EXPECT_EQ(provider.postCount(), 1) << "saved, not posted again";
    EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 0);
    PersistentRecord::uncacheAllModels();
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1 and mark = ?", {answer->mark()}), 1);
}

// The provider's answer reaches a sale whose stored trace cannot be read: it is not said stored, and the stored
// trace is not touched; the resend stores it once the trace reads again, without posting the document again.
TEST_F(EInvoicingTest, AnAnswerIsNotSaidStoredWhileTheDocumentsTraceCannotBeRead)
{
    provider.queueAnswerBodies({R"({"success":true,"signature":"S1","uid":"U1","mark":778})"});
    auto sale = caseASale();
    bool done = false;
    std::shared_ptr<MyDataDocumentTrace> answer;
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, [&](bool, const Error&, const auto& trace) {
        answer = trace;
        done = true;
    });
    QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done);
    ASSERT_TRUE(answer && answer->hasBeenAuthenticated());
    sale->applyMyDataDocumentTrace(nullptr); // as a sale read back, holding no trace yet

    RefusedReads::refuse(QStringLiteral("SELECT * FROM mydata_document_trace WHERE"), -1);
    Error error;
    EXPECT_FALSE(sale->updateMyDataDocumentTraceWithError(answer, &error));
    EXPECT_TRUE(error) << "said stored";
    RefusedReads::clear();
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 0);
    EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 1);

    const SynchroStatus resend = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(resend.status, 1) << resend.error_text.toStdString();
    EXPECT_EQ(provider.postCount(), 1) << "saved, not posted again";
    EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 0);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1 and mark = '778'"), 1);
}

// Whether another document holds the mark an answer brings could not be read: on either road the answer is not
// stored, and the cashier is told why; kept, it is stored by the next resend, which does not post the document
// again.
TEST_F(EInvoicingTest, AnAnswerWhoseMarkCouldNotBeCheckedIsKeptForTheResend)
{
    const QString markRead = QStringLiteral("and mark = ? and not (map = ? and pda = ?)");
    struct AllowReads {
        ~AllowReads() { RefusedReads::clear(); }
    } allowAfter;
    provider.queueAnswerBodies({R"({"success":true,"signature":"S1","uid":"U1","mark":778})",
                                R"({"success":true,"signature":"S2","uid":"U2","mark":779})"});
    const struct {
        const char* road;
        const char* mark;
        std::function<QString()> post; // posts once, the first read of the mark refused; answers what is said
    } roads[] = {
        {"the sale's own send", "778",
         [&] {
             auto sale = caseASale();
             RefusedReads::refuseAfter(markRead, 0, 1);
             bool done = false;
             Error said;
             std::shared_ptr<MyDataDocumentTrace> answer;
             EInvoicingMethods::sendInvoicingDataForTranObject(sale, [&](bool, const Error& e, const auto& trace) {
                 said = e;
                 answer = trace;
                 done = true;
             });
             QDeadlineTimer deadline(60000);
             while (!done && !deadline.hasExpired())
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
             EXPECT_TRUE(done);
             EXPECT_FALSE(answer) << "handed to the sale to store";
             return said.errorMessage();
         }},
        {"the resend", "779",
         [&] {
             unsentTrace(7, -1, "S-7", "2024-03-15 10:00:00.000");
             RefusedReads::refuseAfter(markRead, 0, 1);
             const SynchroStatus run = runPacket(EInvoicingPacket::newPacketStatus());
             EXPECT_EQ(run.status, -1);
             return run.error_text;
         }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        const int postsBefore = provider.postCount();
        const QString said = r.post();
        EXPECT_GE(RefusedReads::refusedCount(), 1) << "the mark's read was reached";
        RefusedReads::clear();
        EXPECT_EQ(said, Language::translate(QStringLiteral("alertMessageEInvoicingMarkUnchecked")).arg(r.mark));
        EXPECT_EQ(provider.postCount(), postsBefore + 1);
        EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), postsBefore);
        EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 1);

        const SynchroStatus resend = runPacket(EInvoicingPacket::newPacketStatus());
        EXPECT_EQ(resend.status, 1) << resend.error_text.toStdString();
        EXPECT_EQ(provider.postCount(), postsBefore + 1) << "stored, not posted again";
        EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 0);
        EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1 and mark = ?",
                        {QString::fromLatin1(r.mark)}),
                  1);
    }
}

// A journal that cannot be used (a folder in its place, a file this user cannot write): no document is
// posted at all, by the resend or by a sale's own send, since an answer could not be kept from its arrival
// to its save; every run says why in its status, and the cashier hears it once; the sale's send says why at
// once, stores it with the document and leaves the document to the resend.
TEST_F(EInvoicingTest, AnUnusableAnswerJournalPostsNothingAndSaysWhyOnce)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    unsentTrace(2, -1, "S-2", "2024-03-15 09:00:00.000");
    auto sale = caseASale();
    const QString path = QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName);
    const struct {
        const char* what;
        std::function<bool()> make; // false: not possible here
    } cases[] = {
        {"a folder in its place", [&] { return QDir().mkpath(path); }},
        {"a file this user cannot write",
         [&] {
             QFile file(path);
             return ::geteuid() != 0 && file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EInvoicingAnswerJournal::close();
        if (!c.make())
            continue;
        EInvoicingResendScheduler scheduler;
        QSignalSpy told(&scheduler, &EInvoicingResendScheduler::journalUnusable);
        for (int run = 0; run < 2; ++run) {
            SynchroStatus status = runPacket(EInvoicingPacket::newPacketStatus());
            EXPECT_EQ(provider.postCount(), 0) << "posted with no journal to keep the answer";
            EXPECT_EQ(status.status, -1);
            EXPECT_EQ(status.error_code, EInvoicingPacket::JournalUnusableCode);
            EXPECT_TRUE(status.error_text.contains(QDir::toNativeSeparators(path))) << status.error_text.toStdString();
            status.synchroHasError = true;
            NotificationCenter::defaultCenter().postNotificationName(SYNC_POST_NOTIF, {}, SynchroMethods::userInfoForStatus(status));
        }
        EXPECT_EQ(told.size(), 1);

        int completions = 0;
        bool sent = true;
        Error said;
        std::shared_ptr<MyDataDocumentTrace> answer;
        EInvoicingMethods::sendInvoicingDataForTranObject(sale, [&](bool s, const Error& e, const auto& trace) {
            ++completions;
            sent = s;
            said = e;
            answer = trace;
        });
        EXPECT_EQ(completions, 1) << "told at once";
        EXPECT_FALSE(sent);
        EXPECT_EQ(said.code(), EInvoicingPacket::JournalUnusableCode);
        EXPECT_TRUE(said.errorMessage().contains(QDir::toNativeSeparators(path))) << said.errorMessage().toStdString();
        // The document keeps why it was not sent, with its JSON for the resend.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status(), -2);
        EXPECT_EQ(answer->message(), said.errorMessage());
        EXPECT_FALSE(answer->send_data().isEmpty());
        Error saveError;
        EXPECT_TRUE(sale->updateMyDataDocumentTraceWithError(answer, &saveError)) << saveError.detail().toStdString();
        EXPECT_EQ(storedTrace(*sale)->message(), said.errorMessage());
        EXPECT_EQ(provider.postCount(), 0) << "the sale's own send posted with no journal to keep the answer";
        EXPECT_FALSE(EInvoicingMethods::isSendingDocument(sale->dt()->map().value_or(0), sale->dt()->pda()));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
    // Usable again: the documents go, the sale's among them.
    EInvoicingAnswerJournal::close();
    runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 3);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 3);
}

// The journal's sync fails as the first answer arrives: that answer is still stored, nothing more is posted
// in this run nor in the next runs of this process (what the journal holds on the disk is unknown), and
// the next start, which reads the file again, posts the rest.
TEST_F(EInvoicingTest, AFailedJournalSyncStopsTheResendUntilTheNextStart)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    unsentTrace(2, -1, "S-2", "2024-03-15 09:00:00.000");
    unsentTrace(3, -1, "S-3", "2024-03-15 08:00:00.000");
    EInvoicingAnswerJournal::close();
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
    // The first post's own record (before its request leaves) reaches the disk; its answer's does not.
    EInvoicingAnswerJournal::setSyncFault([syncs = 0]() mutable { return ++syncs > 1; });
    runPacket(EInvoicingPacket::newPacketStatus());
    EInvoicingAnswerJournal::setSyncFault(nullptr);
    EXPECT_EQ(provider.postCount(), 1);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 1) << "the answer that came is stored";

    const SynchroStatus again = runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 1) << "posted while the journal is closed for the run";
    EXPECT_EQ(again.error_code, EInvoicingPacket::JournalUnusableCode);

    EInvoicingAnswerJournal::close();
    runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 3);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 3);
}

// The start stores a journalled answer only on a document this database holds, with its trace, of this
// device: a journal copied in from another folder, a database restored from before the document, or another
// device's document gets no row and no change (the answers are logged and dropped). A damaged record of a
// document of this database is named as the shop knows the document.
TEST_F(EInvoicingTest, TheStartStoresJournalledAnswersOnlyOnThisDevicesDocumentsHere)
{
    auto sale = caseASale();
    const qint64 saleMap = sale->dt()->map().value_or(0);
    unsentTrace(5, -1, "S-5", "2024-03-15 10:00:00.000"); // a trace without its document
    db.exec("INSERT INTO dt (map, pda, doccode) VALUES (7, 'PDA02', 'ALP')");
    db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, canceled) VALUES (7, 'PDA02', 'SRV', -1, 0)");
    const qint64 tracesBefore = count("select count(1) from mydata_document_trace");
    const struct {
        qint64 map;
        const char* pda;
        const char* mark;
    } answers[] = {{saleMap, "PDA01", "400000000000001"}, {5, "PDA01", "400000000000005"},
                   {6, "PDA01", "400000000000006"}, {7, "PDA02", "400000000000007"}};
    EInvoicingAnswerJournal::close();
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
    for (const auto& a : answers) {
        auto answer = MyDataDocumentTrace::create();
        answer->setMap(a.map);
        answer->setPda(QString::fromLatin1(a.pda));
        answer->setMydata_service(QStringLiteral("SRV"));
        answer->setStatus(1);
        answer->setMark(QString::fromLatin1(a.mark));
        answer->setCanceled(0);
        ASSERT_TRUE(EInvoicingAnswerJournal::keep(*answer));
    }
    EInvoicingAnswerJournal::close();
    PersistentRecord::uncacheAllModels();

    EXPECT_FALSE(EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread()).any());
    EXPECT_EQ(count("select count(1) from mydata_document_trace"), tracesBefore) << "a row made for no document";
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 1);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where map = ? and mark = '400000000000001'", {saleMap}), 1);
    EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty());

    // A damaged record of the sale's document: the start names it to the manager.
    db.exec("UPDATE mydata_document_trace SET status = -1, mark = NULL WHERE map = ?", {saleMap});
    auto answer = MyDataDocumentTrace::create();
    answer->setMap(saleMap);
    answer->setPda(QStringLiteral("PDA01"));
    answer->setStatus(1);
    answer->setMark(QStringLiteral("400000000000001"));
    answer->setGet_data(QString(400, QLatin1Char('a')));
    ASSERT_TRUE(EInvoicingAnswerJournal::keep(*answer));
    EInvoicingAnswerJournal::close();
    {
        QFile file(QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        // Only this answer has a long provider's text.
        const qsizetype text = bytes.indexOf(QByteArray("\0a\0a\0a\0a", 8));
        ASSERT_GT(text, 0);
        ASSERT_TRUE(file.seek(text + 1));
        file.write("b");
    }
    PersistentRecord::uncacheAllModels();
    const EInvoicingAnswerJournal::Damage damage = EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread());
    EXPECT_EQ(damage.unreadable, 1);
    ASSERT_EQ(damage.documents.size(), 1);
    EXPECT_TRUE(damage.documents.first().startsWith(QStringLiteral("ALP 125 ("))) << "with its series: "
                                                                                   << damage.documents.first().toStdString();
    const QString previous = Language::currentLanguage();
    Language::setCurrentLanguage(QStringLiteral("en"));
    const QString text = EInvoicingPacket::journalDamageText(damage);
    Language::setCurrentLanguage(previous);
    EXPECT_TRUE(text.contains(QStringLiteral("answers could not be read back at 1 place(s)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ALP 125"))) << text.toStdString();
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 0) << "no garbage applied";
    EInvoicingAnswerJournal::close();
}

// The sale's own send keeps its answer in the journal as it arrives (a kill before the save loses no
// mark), and the save drops it.
TEST_F(EInvoicingTest, TheSalesOwnSendKeepsItsAnswerInTheJournalUntilItIsSaved)
{
    auto sale = caseASale();
    EInvoicingAnswerJournal::close();
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
    bool done = false;
    std::shared_ptr<MyDataDocumentTrace> answer;
    QStringList journalled;
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, [&](bool, const Error&, const auto& trace) {
        answer = trace;
        for (const QVariantMap& values : EInvoicingAnswerJournal::answers())
            journalled << values.value(QStringLiteral("map")).toString() + QLatin1Char(' ') + values.value(QStringLiteral("mark")).toString();
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done);
    ASSERT_TRUE(answer && answer->hasBeenAuthenticated());
    EXPECT_EQ(journalled, QStringList{QString::number(sale->dt()->map().value_or(0)) + QLatin1Char(' ') + answer->mark()});
    Error error;
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(answer, &error)) << error.detail().toStdString();
    EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty());
    EInvoicingAnswerJournal::close();
}

// At the quit the resend stops waiting for the post under way (its exchange's owner is cancelled): nothing comes
// back to it, so it stores nothing for that document; the provider's answer that comes afterwards, before the
// process ends, is journalled by the thread that receives it, and the next start stores it without a post.
TEST_F(EInvoicingTest, AnAnswerThatComesOnceTheResendStoppedWaitingIsJournalled)
{
    const auto trace = unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    db.exec("INSERT INTO dt (map, pda, doccode) VALUES (1, 'PDA01', 'ALP')");
    const auto service = MyDataService::cachedMyDataService(QStringLiteral("SRV"));
    ASSERT_TRUE(service);
    EInvoicingAnswerJournal::close();
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
    provider.holdAnswers(true);
    const BackgroundTask exchange = BackgroundWork::trackEndedByOwner(nullptr);
    auto answer = MyDataDocumentTrace::create();
    std::unique_ptr<QThread> synchroniser(QThread::create([&] {
        answer = EInvoicingMethods::sendJSONDataForInvoicing(trace->send_data().toUtf8(), service, nullptr, exchange,
                                                             trace.get());
        DatabaseConnection::closeForCurrentThread();
    }));
    synchroniser->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return provider.postCount() == 1; }, QtWaitsForGtest::kDefaultWaitMs));
    exchange.cancel();
    ASSERT_TRUE(synchroniser->wait(10000)) << "the wait ends with its owner's cancel";
    EXPECT_FALSE(answer) << "no answer for the resend to store";
    EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty());

    provider.holdAnswers(false);
    provider.releaseHeldAnswers();
    ASSERT_TRUE(QTest::qWaitFor([] { return !EInvoicingAnswerJournal::answers().isEmpty(); }, QtWaitsForGtest::kDefaultWaitMs))
        << "the answer that came is journalled";
    EXPECT_TRUE(BackgroundWork::endKeptWork(QDeadlineTimer(0), 10000));
    exchange.finish();
    const QVariantMap journalled = EInvoicingAnswerJournal::answers().first();
    EXPECT_EQ(journalled.value(QStringLiteral("map")).toLongLong(), 1);
    EXPECT_EQ(journalled.value(QStringLiteral("status")).toLongLong(), 1);

    EInvoicingAnswerJournal::close();
    PersistentRecord::uncacheAllModels();
    EXPECT_FALSE(EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread()).any());
    EXPECT_EQ(count("select count(1) from mydata_document_trace where map = 1 and status = 1 and mark = ?",
                    {journalled.value(QStringLiteral("mark"))}),
              1);
    runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 1) << "stored, not posted again";
}

// The resend asks whether the document was settled meanwhile (by the sale's own send, another screen): a read
// of the stored trace that fails is no answer, and the document waits for the next run rather than being posted
// a second time.
TEST_F(EInvoicingTest, PacketPostsNothingWhoseStoredTraceCannotBeRead)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    provider.queueModes({Mode::Accept});

    RefusedReads::refuse(QStringLiteral("FROM mydata_document_trace WHERE map = ? AND pda = ?"));
    runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
    RefusedReads::clear();
    EXPECT_EQ(provider.postCount(), 0);
    EXPECT_FALSE(EInvoicingMethods::isSendingDocument(1, "PDA01")) << "its claim ends with the run";
    PersistentRecord::uncacheAllModels();
    EXPECT_EQ(count("select status from mydata_document_trace where map = 1"), -1);

    // Read again, the next run posts it once.
    runPacket(EInvoicingPacket::newPacketStatus());
    EXPECT_EQ(provider.postCount(), 1);
    PersistentRecord::uncacheAllModels();
    EXPECT_EQ(count("select status from mydata_document_trace where map = 1"), 1);
}
