// The application closed, ended by a signal, killed, or left on a full disk while the e-invoicing resend or a
// sale's own send posts to the provider: every answer it received is stored (at once, or from the answer
// journal at the next start), no document is posted a second time, and the quit ends within its budget. The
// test program runs itself as the application: a child started with TAMEIO_QUIT_CHILD_DIR starts it on that
// data folder and takes its orders ("resend", "send", "close") on its standard input.
#include "support/ChildReady.h"
#include "support/GuiTestApplication.h"
#include "support/EInvoicingResendHere.h"
#include "support/SmallDisk.h"
#include "support/TestChild.h"

#include "peers/FakeEInvoicingProvider.h"

#include "app/AppDelegate.h"
#include "app/DataFolderLock.h"
#include "app/GlobalsDelegateObject.h"
#include "app/QuitSignals.h"
#include "concurrent/BackgroundWork.h"
#include "core/Globals.h"
#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shell/SynchroRetail.h"
#include "retail/shell/ui/RetailModule.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include <unistd.h>

using Mode = FakeEInvoicingProvider::Mode;

namespace {

const char* const kQuitChildFolder = "TAMEIO_QUIT_CHILD_DIR";
// The child's quit budget when the test answers during the quit: the answer lands within it however slowly
// a loaded machine carries it, so that what is stored is decided by the order of the events alone.
const char* const kQuitChildBudget = "TAMEIO_QUIT_CHILD_BUDGET_MS";
constexpr int kGenerousQuitBudgetMs = 60000;
constexpr int kResentDocuments = 4;
constexpr qint64 kFirstDocument = 240316100000001LL;
// Past this a quit has hung. That it does not wait for an answer under way is shown by what it stores: the
// answer that would have come is not among the marks.
constexpr int kQuitHungMs = 60000;

// The data folder's database, read on this thread's connection.
qint64 scalarOf(const QString& sql)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

qint64 storedMarks()
{
    return scalarOf(QStringLiteral("select count(*) from mydata_document_trace where status = 1 and ifnull(mark, '') <> ''"));
}

// Everything this process holds of the folder goes, as when a process ends.
void closeFolderHere()
{
    EInvoicingAnswerJournal::close();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    Globals::sharedSingletonInstance().setPda(QString());
}

// The start of the next process on `folder` (its start steps, the journal's among them), in this one.
bool startHere(const QString& folder, Error* error)
{
    closeFolderHere();
    qputenv("TAMEIO_DATA_DIR", folder.toUtf8());
    return AppDelegate::prepareDataWithError(error);
}

// In the child: how the send ended, when it ends while the child runs (a post that never came says why).
struct SendOutcomeLine : PrintTranFormObjectDelegate {
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject*, bool, const Error&) override {}
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject*, bool success, const Error& error) override
    {
        std::printf("sent %d %s\n", int(success), qPrintable(error.errorMessage().simplified()));
        std::fflush(stdout);
    }
};

// In the child: the newest document still to send goes to the provider as the receipt job sends it at
// Complete and from "send again now", in the store and on the register of the cashier who made it.
std::unique_ptr<PrintTranFormObject> sendNewestUnsentDocument()
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("select t.map, t.pda, d.store, d.cash_register from mydata_document_trace t "
                       "join dt d on d.map = t.map and d.pda = t.pda "
                       "where t.status = -1 and ifnull(t.send_data, '') <> '' order by t.map desc limit 1"));
    if (rows.isEmpty())
        return nullptr;
    const Row& row = rows.first();
    Globals::sharedSingletonInstance().setStoreCode(row.value(QStringLiteral("store")).toString());
    GlobalsDelegateObject::applyCashRegisterCode(row.value(QStringLiteral("cash_register")).toString());
    const qint64 map = row.value(QStringLiteral("map")).toLongLong();
    auto sale = std::make_shared<SalesTransactionObject>();
    Error error;
    if (!sale->loadTransaction(Dt::loadWithKey({map, row.value(QStringLiteral("pda"))}), &error)
        || !sale->shouldAuthenticateMyDataDocumentTrace())
        return nullptr;
    auto job = std::make_unique<PrintTranFormObject>(sale, 0, true);
    static SendOutcomeLine outcome;
    job->addDelegate(&outcome);
    job->myDataReceiptAuthenticationFromVC(nullptr, false);
    std::printf("sending %lld\n", map);
    std::fflush(stdout);
    return job;
}

// The provider's posts of one document (its internal id "map|pda").
int postsOfDocument(const FakeEInvoicingProvider& provider, const QString& documentId)
{
    int posts = 0;
    for (const auto& request : provider.receivedRequests()) {
        const QJsonObject details = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("distributionDetails")).toObject();
        if (details.value(QStringLiteral("internalDocumentId")).toString() == documentId)
            ++posts;
    }
    return posts;
}

} // namespace

class QuitDuringResendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        registerRetailModule();
        m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_NO_DEMO_DOCUMENTS", "1");
    }

    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(10000);
        }
        closeFolderHere();
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
    }

    // A demo device on `folder` whose e-invoicing service is the loopback provider, with documents not yet
    // sent, the first one newest (the resend posts newest first).
    void prepareFolder(const QString& folder)
    {
        ASSERT_TRUE(provider.start());
        Error error;
        ASSERT_TRUE(startHere(folder, &error)) << error.detail().toStdString();
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        ASSERT_GE(db.execute(QStringLiteral("INSERT OR REPLACE INTO mydata_service (code, descr, apikey, vatnumber, url_rest_api) "
                                            "VALUES ('QSRV', 'provider', '', '123456789', ?)"),
                             {provider.invoicesUrl()}),
                  0);
        for (int i = 0; i < kResentDocuments; ++i) {
            const QJsonObject document{{QStringLiteral("series"), QStringLiteral("ALP")},
                                       {QStringLiteral("number"), QString::number(m_nextNumber + i)},
                                       {QStringLiteral("isDelayedCode"), 0},
                                       {QStringLiteral("issuer"), QJsonObject{{QStringLiteral("vat"), QStringLiteral("EL123456789")}}}};
            // The device's own documents: the start stores journalled answers on no other.
            const QString pda = Globals::sharedSingletonInstance().pda();
            ASSERT_GE(db.execute(QStringLiteral("INSERT INTO dt (map, pda, doccode) VALUES (?, ?, 'ALP')"), {kFirstDocument + i, pda}), 0);
            ASSERT_GE(db.execute(QStringLiteral("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, send_data, canceled, curdate) "
                                                "VALUES (?, ?, 'QSRV', -1, ?, 0, ?)"),
                                 {kFirstDocument + i, pda, QString::fromUtf8(QJsonDocument(document).toJson()),
                                  QStringLiteral("2024-03-16 12:%1:00.000").arg(59 - i, 2, 10, QLatin1Char('0'))}),
                      0);
        }
        // The provider takes each number once: another folder's documents are other documents.
        m_nextNumber += kResentDocuments;
        closeFolderHere();
    }

    // A demo device on `folder` with its week of documents, some still to send, whose e-invoicing service is
    // the loopback provider.
    void prepareDemoFolder(const QString& folder)
    {
        ASSERT_TRUE(provider.start());
        const QByteArray noDocuments = qgetenv("TAMEIO_NO_DEMO_DOCUMENTS");
        qunsetenv("TAMEIO_NO_DEMO_DOCUMENTS");
        Error error;
        const bool started = startHere(folder, &error);
        qputenv("TAMEIO_NO_DEMO_DOCUMENTS", noDocuments);
        ASSERT_TRUE(started) << error.detail().toStdString();
        // The provider takes each document once: another folder's demo documents are another issuer's.
        ASSERT_GE(DatabaseConnection::forCurrentThread().execute(
                      QStringLiteral("UPDATE mydata_service SET url_rest_api = ?, vatnumber = ?"),
                      {provider.invoicesUrl(), QString::number(800000000 + m_nextNumber++)}),
                  1);
        closeFolderHere();
    }

    // The application on `folder` in a child process, once it says it is up; its quit's budget the
    // application's own unless given.
    void startChild(const QString& folder, int quitBudgetMs = 0)
    {
        QProcessEnvironment env = testChildEnvironment();
        env.insert(QString::fromLatin1(kQuitChildFolder), folder);
        if (quitBudgetMs > 0)
            env.insert(QString::fromLatin1(kQuitChildBudget), QString::number(quitBudgetMs));
        env.insert(QStringLiteral("TAMEIO_DATA_DIR"), folder);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QuitDuringResendTest.ChildRunsTheApplication")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_FALSE(waitForChildLine(child, "ready", 60000).isEmpty()) << child.readAllStandardError().toStdString();
    }

    // Waits (bounded) until the provider has taken `posts` documents.
    bool waitForPosts(int posts)
    {
        return QTest::qWaitFor([&] { return provider.postCount() >= posts || child.state() != QProcess::Running; }, 60000)
            && provider.postCount() >= posts;
    }

    // Whether the child ended by itself, normally, once told to quit.
    void expectQuitEnds()
    {
        const bool ended = child.waitForFinished(kQuitHungMs);
        EXPECT_TRUE(ended) << "the quit hung";
        if (!ended) {
            child.kill();
            child.waitForFinished(30000);
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }

    void tellChild(const QByteArray& order)
    {
        child.write(order + '\n');
        child.waitForBytesWritten(5000);
    }

    // The application on `folder`, its resend started, once the provider has taken `posts` more documents.
    void startResend(const QString& folder, int posts, int quitBudgetMs = 0)
    {
        const int before = provider.postCount();
        startChild(folder, quitBudgetMs);
        tellChild("resend");
        ASSERT_TRUE(waitForPosts(before + posts)) << child.readAllStandardError().toStdString();
    }

    // As startResend, the provider answering every document but the last, whose answer it holds: however long
    // the machine takes over what follows, that answer does not come.
    void startResendHoldingTheLast(const QString& folder, int posts)
    {
        const int before = provider.postCount();
        provider.holdAnswers(true);
        startChild(folder);
        tellChild("resend");
        for (int taken = 1; taken <= posts; ++taken) {
            ASSERT_TRUE(waitForPosts(before + taken)) << child.readAllStandardError().toStdString();
            if (taken < posts)
                provider.releaseHeldAnswers();
        }
    }

    // The application on a new demo `folder`, its sale's own send begun, the provider holding its answers: the
    // provider's posts before it, and the document's map.
    void startSaleSendHeld(const QString& folder, int* postedBefore, qint64* map, int quitBudgetMs = 0)
    {
        prepareDemoFolder(folder);
        *postedBefore = provider.postCount();
        provider.holdAnswers(true);
        startChild(folder, quitBudgetMs);
        tellChild("send");
        const QByteArray sending = waitForChildLine(child, "sending", 60000);
        ASSERT_FALSE(sending.isEmpty()) << child.readAllStandardError().toStdString();
        *map = sending.split(' ').value(1).toLongLong();
    }

    // Ends the child as a shop does: its window closed, or a shutdown's SIGTERM.
    void quitChild(bool bySignal)
    {
        if (bySignal) {
            ASSERT_TRUE(signalTestChild(child, SIGTERM)) << "the child is not running";
        } else {
            tellChild("close");
        }
    }

    FakeEInvoicingProvider provider;
    QProcess child;

private:
    QByteArray m_previousDataDir;
    int m_nextNumber = 48;
};

// The child: the application as main() runs it, with the resend started on order.
TEST_F(QuitDuringResendTest, ChildRunsTheApplication)
{
    const QString folder = qEnvironmentVariable(kQuitChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the quit tests' child";
    int code = 0;
    {
        // Said before the application's own handlers of the quit run (the synchroniser's end among them).
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
            std::printf("quitting\n");
            std::fflush(stdout);
        });
        AppDelegate delegate;
        if (const int budget = qEnvironmentVariableIntValue(kQuitChildBudget); budget > 0)
            delegate.setQuitBudgetMilliseconds(budget);
        ASSERT_TRUE(delegate.applicationDidFinishLaunching({QStringLiteral("tameio"), QStringLiteral("--windowed")}));
        QuitSignals::install([&delegate](int) { delegate.closeWindow(); });
        if (!SynchroDB::sharedSynchroDB().synchroDelegate())
            SynchroDB::sharedSynchroDB().setSynchroDelegate(std::make_shared<SynchroRetail>());
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, SYNC_POST_NOTIF, [](const Notification& n) {
            const auto status = SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_SEND_API_EINVOICING, n);
            if (!status)
                return;
            std::printf("packet %d %d\n", status->status, status->error_code);
            std::fflush(stdout);
        });
        std::unique_ptr<PrintTranFormObject> receiptJob;
        QSocketNotifier orders(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&orders, &QSocketNotifier::activated, &orders, [&delegate, &receiptJob] {
            char line[64] = {};
            const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
            const QByteArray order = QByteArray(line, int(qMax<ssize_t>(0, n))).trimmed();
            if (order == "resend")
                SynchroDB::sharedSynchroDB().addPacket(EInvoicingPacket::newPacketStatus());
            else if (order == "send")
                receiptJob = sendNewestUnsentDocument();
            else if (order == "close")
                delegate.closeWindow();
        });
        std::printf("ready\n");
        std::fflush(stdout);
        code = QApplication::exec();
        BackgroundWork::waitForAll(15000);
        receiptJob.reset();
        NotificationCenter::defaultCenter().removeObserver(&observer);
    }
    DataFolderLock::release();
    std::fflush(stdout);
    // Ends as main() ends: the process's statics go now.
    std::exit(code);
}

// Closed (its window, or a shutdown's SIGTERM) while the provider, slow to answer, has two documents answered
// and the third under way: the two marks are stored, nothing more is posted, and the quit ends without
// waiting for the third answer.
TEST_F(QuitDuringResendTest, ClosedDuringTheResendStoresTheAnswersReceivedAndEndsAtOnce)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "window closed");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("data"));
        prepareFolder(folder);
        const int postedBefore = provider.postCount();
        ASSERT_NO_FATAL_FAILURE(startResendHoldingTheLast(folder, 3));
        quitChild(bySignal);
        expectQuitEnds();
        EXPECT_EQ(provider.postCount(), postedBefore + 3) << "nothing posted after the quit";

        DatabaseConnection::setDatabaseFile(QDir(folder).filePath(QStringLiteral("tameio.sqlite")));
        EXPECT_EQ(storedMarks(), 2) << "the two answers received are stored, the third not waited for";
        EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from mydata_document_trace where status = 1 and map in (%1, %2)")
                               .arg(kFirstDocument)
                               .arg(kFirstDocument + 1)),
                  2);
        closeFolderHere();
        provider.holdAnswers(false);
    }
}

// Closed (its window, or a shutdown's SIGTERM) while the first document's post is under way: the provider
// answers only once the quit has begun, within its budget (made generous). The quit waits for that answer and
// stores its mark; the next start posts the other documents, never that one again.
TEST_F(QuitDuringResendTest, TheAnswerThatArrivesDuringTheQuitIsStored)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "window closed");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("data"));
        prepareFolder(folder);
        const int postedBefore = provider.postCount();
        provider.holdAnswers(true);
        startResend(folder, 1, kGenerousQuitBudgetMs);
        quitChild(bySignal);
        ASSERT_FALSE(waitForChildLine(child, "quitting", 60000).isEmpty()) << child.readAllStandardError().toStdString();
        provider.holdAnswers(false);
        provider.releaseHeldAnswers();
        expectQuitEnds();
        // The packet stops at the quit, which may come a moment after the answer: each document posted has
        // its mark, the one under way at the quit among them.
        const int posted = provider.postCount() - postedBefore;
        EXPECT_GE(posted, 1);

        DatabaseConnection::setDatabaseFile(QDir(folder).filePath(QStringLiteral("tameio.sqlite")));
        EXPECT_EQ(storedMarks(), posted) << "the mark that came during the quit is stored";
        EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from mydata_document_trace where status = 1 and map = %1")
                               .arg(kFirstDocument)),
                  1);
        Error error;
        ASSERT_TRUE(startHere(folder, &error)) << error.detail().toStdString();
        runEInvoicingResendHere();
        EXPECT_EQ(provider.postCount(), postedBefore + kResentDocuments) << "every document posted once";
        EXPECT_EQ(storedMarks(), kResentDocuments);
        EXPECT_EQ(scalarOf(QStringLiteral("select count(*) from mydata_document_trace where status = 2")), 0)
            << "no document held by the platform without its mark";
        closeFolderHere();
    }
}

// An answer that has not come by the end of the quit's budget is given up: the next start finds the document
// sent with its outcome unknown, and its post earns "duplicate": it is stored as held by the platform,
// without a mark, and never posted again (its e-invoicing status asks the cashier for the mark fetched from
// the provider).
TEST_F(QuitDuringResendTest, AnAnswerLostAtTheQuitLeavesTheDocumentHeldByThePlatformForItsMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("data"));
    prepareFolder(folder);
    provider.holdAnswers(true);
    startResend(folder, 1);
    quitChild(true);
    expectQuitEnds();
    provider.holdAnswers(false);

    Error error;
    ASSERT_TRUE(startHere(folder, &error)) << error.detail().toStdString();
    ASSERT_EQ(storedMarks(), 0);
    {
        // It went out: said as sent with its outcome unknown, never as not sent.
        PersistentRecord::uncacheAllModels();
        const auto unknown = MyDataDocumentTrace::initWithMapAndPda(kFirstDocument, Globals::sharedSingletonInstance().pda()).value();
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->status(), -1);
        EXPECT_TRUE(unknown->isOutcomeUnknown()) << unknown->message().toStdString();
        EXPECT_EQ(unknown->getIsDelayedCodeStatus(), 1);
    }
    runEInvoicingResendHere();
    runEInvoicingResendHere();
    EXPECT_EQ(provider.postCount(), kResentDocuments + 1) << "the document held by the platform is posted once more only";
    EXPECT_EQ(storedMarks(), kResentDocuments - 1);
    PersistentRecord::uncacheAllModels();
    const auto held = MyDataDocumentTrace::initWithMapAndPda(kFirstDocument, Globals::sharedSingletonInstance().pda()).value();
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->isHeldByPlatform());
    EXPECT_TRUE(held->mark().isEmpty());
    closeFolderHere();
}

// Killed while the provider, slow to answer, has two documents answered and the third under way: the two
// answers, received but not yet stored, are in the journal, and the next start stores them without a post.
TEST_F(QuitDuringResendTest, KilledDuringTheResendItsAnswersAreStoredAtTheNextStartWithoutPostingAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("data"));
    prepareFolder(folder);
    ASSERT_NO_FATAL_FAILURE(startResendHoldingTheLast(folder, 3));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    provider.holdAnswers(false);

    DatabaseConnection::setDatabaseFile(QDir(folder).filePath(QStringLiteral("tameio.sqlite")));
    ASSERT_EQ(storedMarks(), 0) << "the kill came before the packet stored anything";
    Error error;
    ASSERT_TRUE(startHere(folder, &error)) << error.detail().toStdString();
    EXPECT_EQ(storedMarks(), 2) << "the answers received before the kill are stored from the journal";
    EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty());
    EXPECT_EQ(provider.postCount(), 3) << "stored, not posted again";
    EXPECT_EQ(EInvoicingPacket::unstoredAnswerCount(), 0);
}

// The disk is full when the provider accepts: no answer can be stored, and a shutdown (SIGTERM) comes before
// there is room again. The answers wait in the journal whose space was reserved at the start; the quit still
// ends at once, and the next start, with room, stores every mark without posting a document again.
TEST_F(QuitDuringResendTest, AFullDiskKeepsTheAnswersInTheJournalForTheNextStart)
{
    SmallDisk disk(64LL * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const QString folder = QDir(disk.path()).filePath(QStringLiteral("data"));
    prepareFolder(folder);
    startChild(folder);
    ASSERT_TRUE(QFileInfo(QDir(folder).filePath(EInvoicingAnswerJournal::FileName)).size() >= EInvoicingAnswerJournal::FileBytes)
        << "the journal's space is reserved at the start";
    ASSERT_GT(disk.fill(), 0);
    tellChild("resend");
    const QByteArray packet = waitForChildLine(child, "packet", 60000);
    ASSERT_FALSE(packet.isEmpty()) << child.readAllStandardError().toStdString();
    EXPECT_EQ(packet, QByteArray("packet -1 ") + QByteArray::number(EInvoicingPacket::AnswersNotStoredCode));
    EXPECT_EQ(provider.postCount(), kResentDocuments);
    quitChild(true);
    expectQuitEnds();

    disk.release();
    DatabaseConnection::setDatabaseFile(QDir(folder).filePath(QStringLiteral("tameio.sqlite")));
    ASSERT_EQ(storedMarks(), 0) << "nothing could be stored on the full disk";
    Error error;
    ASSERT_TRUE(startHere(folder, &error)) << error.detail().toStdString();
    EXPECT_EQ(storedMarks(), kResentDocuments) << "every mark is stored from the journal";
    EXPECT_EQ(scalarOf(QStringLiteral("select count(distinct mark) from mydata_document_trace where status = 1")), kResentDocuments);
    EXPECT_EQ(provider.postCount(), kResentDocuments) << "stored, not posted again";
    EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty());
    // The folder's files are let go before the small disk is.
    closeFolderHere();
}

// Closed while a sale's own send waits for a provider that answers only after the quit's budget: the post
// went out, so the next start finds the document sent with its outcome unknown (never "not sent"), and
// posts it again as a request that brought no answer.
TEST_F(QuitDuringResendTest, TheSalesOwnSendLostAtTheQuitIsSentWithItsOutcomeUnknown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("data"));
    int postedBefore = 0;
    qint64 map = 0;
    ASSERT_NO_FATAL_FAILURE(startSaleSendHeld(folder, &postedBefore, &map));
    ASSERT_TRUE(waitForPosts(postedBefore + 1));
    quitChild(false);
    expectQuitEnds();
    provider.holdAnswers(false);

    Error error;
    ASSERT_TRUE(startHere(folder, &error)) << error.detail().toStdString();
    const QString pda = Globals::sharedSingletonInstance().pda();
    PersistentRecord::uncacheAllModels();
    const auto unknown = MyDataDocumentTrace::initWithMapAndPda(map, pda).value();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status(), -1);
    EXPECT_TRUE(unknown->isOutcomeUnknown()) << unknown->message().toStdString();
    // Posted again with the code of a request that brought no answer.
    runEInvoicingResendHere();
    EXPECT_EQ(postsOfDocument(provider, QString::number(map) + QLatin1Char('|') + pda), 2);
    EXPECT_EQ(QJsonDocument::fromJson(provider.receivedRequests().last().body).object().value(QStringLiteral("isDelayedCode")).toInt(),
              1);
    closeFolderHere();
}

// Closed (its window, or a shutdown's SIGTERM) while a sale's own send, made at Complete or by "send again now",
// waits for the provider, which answers only once the quit has begun, within its budget (made generous): the
// screen that would save the answer runs no more, but the mark was journalled as it arrived, so the next start
// stores it and the resend never posts that document again (which would only earn "duplicate" and lose the mark).
TEST_F(QuitDuringResendTest, TheSalesOwnSendsAnswerThatArrivesDuringTheQuitIsStored)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "window closed");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("data"));
        int postedBefore = 0;
        qint64 map = 0;
        ASSERT_NO_FATAL_FAILURE(startSaleSendHeld(folder, &postedBefore, &map, kGenerousQuitBudgetMs));
        ASSERT_TRUE(waitForPosts(postedBefore + 1)) << waitForChildLine(child, "sent", 1000).toStdString();
        quitChild(bySignal);
        ASSERT_FALSE(waitForChildLine(child, "quitting", 60000).isEmpty()) << child.readAllStandardError().toStdString();
        provider.holdAnswers(false);
        provider.releaseHeldAnswers();
        expectQuitEnds();
        EXPECT_EQ(provider.postCount(), postedBefore + 1);

        Error error;
        ASSERT_TRUE(startHere(folder, &error)) << error.detail().toStdString();
        const QString pda = Globals::sharedSingletonInstance().pda();
        const QString authenticated =
            QStringLiteral("select count(*) from mydata_document_trace where map = %1 and status = 1 and ifnull(mark, '') <> ''")
                .arg(map);
        EXPECT_EQ(scalarOf(authenticated), 1) << "the mark that came during the quit is stored";
        runEInvoicingResendHere();
        EXPECT_EQ(postsOfDocument(provider, QString::number(map) + QLatin1Char('|') + pda), 1) << "posted once only";
        EXPECT_EQ(scalarOf(authenticated), 1) << "not held by the platform without its mark";
        closeFolderHere();
    }
}
