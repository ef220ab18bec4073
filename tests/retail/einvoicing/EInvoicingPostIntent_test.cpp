// A post is on the disk before its request leaves: a till killed between the request and its answer starts
// again with the document "sent, outcome unknown", never "not sent", and its next post says it is a repeat.
// The test program runs itself as the till: a child started with TAMEIO_POST_CHILD_DB posts a document on
// that database, by the road TAMEIO_POST_CHILD_ROAD names, and is killed while the provider holds its answer.
#include "EInvoicingFixture.h"

#include "support/ChildReady.h"
#include "support/EInvoicingResendHere.h"
#include "support/TestChild.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

const char* const kChildDatabase = "TAMEIO_POST_CHILD_DB";
const char* const kChildRoad = "TAMEIO_POST_CHILD_ROAD";
// The document the child posts: case A's sale, or a stored trace the resend posts.
constexpr qint64 kSaleMap = 240315104207250LL;
constexpr qint64 kResendMap = 7001;

} // namespace

// The child: its own fixture database is only scaffolding; it posts on the parent's database and data folder.
TEST_F(EInvoicingTest, PostChildPostsUntilKilled)
{
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the kill test's child";
    qputenv("TAMEIO_DATA_DIR", QFileInfo(path).absolutePath().toUtf8());
    PersistentRecord::uncacheAllModels();
    Error error;
    ASSERT_TRUE(Schema::openDatabase(path, &error)) << error.detail().toStdString();
    std::printf("ready\n");
    std::fflush(stdout);
    if (qEnvironmentVariable(kChildRoad) == QLatin1String("sale")) {
        auto sale = caseASale();
        EInvoicingMethods::sendInvoicingDataForTranObject(sale, {});
        for (;;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The resend waits for the answer the provider holds, until the kill.
    runEInvoicingResendHere();
    std::fprintf(stderr, "the resend ended before the kill\n");
    std::exit(3);
}

TEST_F(EInvoicingTest, AKillBetweenThePostAndItsAnswerLeavesTheDocumentSentWithItsOutcomeUnknown)
{
    struct Case {
        const char* road;
        qint64 map;
    };
    const Case cases[] = {{"sale", kSaleMap}, {"resend", kResendMap}};
    // The child waits far longer than the test: only the kill ends its post.
    SettingsBundle::writeToSettingsValueForKey(600.0, EInvoicingMethods::TimeoutKey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        if (c.map == kResendMap) {
            unsentTrace(kResendMap, -2, QStringLiteral("S-7001"), QStringLiteral("2024-03-15 10:00:00.000"));
            db.exec("INSERT INTO dt (map, pda, doccode, seq_nr) VALUES (?, 'PDA01', 'ALP', 7001)", {kResendMap});
        }
        provider.holdAnswers(true);
        const int postsBefore = provider.postCount();
        QProcess child;
        QProcessEnvironment env = testChildEnvironment();
        env.insert(QString::fromLatin1(kChildDatabase), db.path());
        env.insert(QString::fromLatin1(kChildRoad), QString::fromLatin1(c.road));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EInvoicingTest.PostChildPostsUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(waitForChildReady(child, 15000)) << child.readAllStandardError().toStdString();
        // The request has reached the provider, which holds its answer: the kill lands between the two.
        QDeadlineTimer deadline(30000);
        while (provider.postCount() == postsBefore && child.state() == QProcess::Running && !deadline.hasExpired())
            child.waitForReadyRead(20);
        ASSERT_EQ(provider.postCount(), postsBefore + 1) << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        provider.holdAnswers(false);
        provider.releaseHeldAnswers();

        // The next start.
        EInvoicingAnswerJournal::close();
        PersistentRecord::uncacheAllModels();
        const EInvoicingAnswerJournal::Damage damage =
            EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread());
        EXPECT_FALSE(damage.any());
        PersistentRecord::uncacheAllModels();
        const auto stored = MyDataDocumentTrace::initWithMapAndPda(c.map, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status(), -1) << stored->message().toStdString();
        EXPECT_TRUE(stored->isOutcomeUnknown()) << stored->message().toStdString();
        EXPECT_TRUE(stored->message().contains(Language::translate(QStringLiteral("alertMessageEInvoicingPostInterrupted"))))
            << stored->message().toStdString();
        EXPECT_FALSE(stored->send_data().isEmpty()) << "its JSON kept for the next post";
        EXPECT_EQ(count("select status from mydata_document_trace_log where map = ? order by log_id desc limit 1",
                        {c.map}),
                  -1)
            << "the back office learns it too";

        // The next post says it is not the first.
        provider.setMode(FakeEInvoicingProvider::Mode::Accept);
        const int posts = provider.postCount();
        runEInvoicingResendHere();
        ASSERT_EQ(provider.postCount(), posts + 1);
        EXPECT_EQ(parse(provider.receivedRequests().last().body).value(QStringLiteral("isDelayedCode")).toInt(), 1);
        db.exec("UPDATE mydata_document_trace SET canceled = 1 WHERE map = ?", {c.map});
        EInvoicingAnswerJournal::close();
    }
}
