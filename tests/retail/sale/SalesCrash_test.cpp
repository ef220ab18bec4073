// A till killed at random points while it finishes sales with payments. The test program runs itself as
// the till: a child started with TAMEIO_CRASH_CHILD_DB finishes sales on that database until it is killed.
#include "SaleFixture.h"
#include "support/ChildReady.h"
#include "support/TestChild.h"

#include "app/DataFolderLock.h"
#include "core/GlobalMethods.h"
#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "db/StoredKeys.h"
#include "retail/shared/Ct.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

const char* const kChildDatabase = "TAMEIO_CRASH_CHILD_DB";

} // namespace

// The child: its own fixture database is only scaffolding; it works on the parent's database.
TEST_F(SaleTest, CrashChildFinishesSalesUntilKilled)
{
    const QString path = qEnvironmentVariable(kChildDatabase);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the crash test's child";
    // The clock stands still at a date long past: without the floor from the stored keys every restart
    // would make the previous run's keys again.
    GlobalMethods::setKeydateClock([] { return QDateTime(QDate(2020, 1, 1), QTime(8, 0)); });
    Error error;
    ASSERT_TRUE(DataFolderLock::acquire(QFileInfo(path).absolutePath(), &error));
    PersistentRecord::uncacheAllModels();
    ASSERT_TRUE(Schema::openDatabase(path, &error));
    GlobalMethods::raiseKeydateFloor(StoredKeys::largestMap(DatabaseConnection::forCurrentThread()));
    ASSERT_TRUE(SalesTransactionObject::tidyUnfinishedPaymentRowsWithError(&error));
    openRegister();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 1000000; ++i) {
        auto sale = newSale(QStringLiteral("RCP"), i % 2 == 0);
        if (!sale->addItemWithCode(QStringLiteral("A"), 1, &error)) {
            std::fprintf(stderr, "add failed: %s\n", qPrintable(error.detail()));
            std::exit(2);
        }
        // Some hand their rows over (the payment screen's Done), some keep them with the parked sale.
        if (!sale->applyCtModelsAndUpdateWithError({cashRow(1, 6.00), cashRow(2, 4.00)}, i % 3 != 0, &error)
            || !sale->finalizeTransactionWithError(&error)) {
            std::fprintf(stderr, "sale %d failed: %s %s\n", i, qPrintable(error.messageTranslationKey()),
                         qPrintable(error.detail()));
            std::exit(3);
        }
        // The parent kills only after a sale finished in this run, however slowly the machine runs it.
        std::printf("finished %d\n", i);
        std::fflush(stdout);
    }
}

TEST_F(SaleTest, KilledWhileFinishingSalesLeavesNoPaymentWithoutItsDocument)
{
    // Short for the suite; tools/crash_soak.sh asks for a long run, and may bound it in seconds as well.
    const int maxRuns = qEnvironmentVariableIsSet("TAMEIO_CRASH_RUNS") ? qEnvironmentVariableIntValue("TAMEIO_CRASH_RUNS") : 14;
    const bool bySeconds = qEnvironmentVariableIsSet("TAMEIO_CRASH_SECONDS");
    const qint64 maxMs = 1000LL * qEnvironmentVariableIntValue("TAMEIO_CRASH_SECONDS");
    QRandomGenerator random(qEnvironmentVariableIsSet("TAMEIO_CRASH_SEED") ? quint32(qEnvironmentVariableIntValue("TAMEIO_CRASH_SEED"))
                                                                           : 20261214u);
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 finishedBefore = 0;
    int runs = 0;
    for (; runs < maxRuns && (!bySeconds || elapsed.elapsed() < maxMs); ++runs) {
        SCOPED_TRACE(runs);
        QProcess child;
        QProcessEnvironment env = testChildEnvironment();
        env.insert(QString::fromLatin1(kChildDatabase), db.path());
        env.remove(QStringLiteral("TAMEIO_DATA_DIR"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SaleTest.CrashChildFinishesSalesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(waitForChildReady(child, 120000)) << child.readAllStandardError().toStdString();
        ASSERT_FALSE(waitForChildLine(child, "finished", 120000).isEmpty())
            << "no sale finished: " << child.readAllStandardError().toStdString();
        // The kill lands anywhere in a later sale: on an item, a payment write, inside the commit.
        const int runFor = int(random.bounded(400));
        EXPECT_FALSE(child.waitForFinished(runFor)) << "the child ended by itself: "
                                                    << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));

        PersistentRecord::uncacheAllModels();
        const Rows integrity = DatabaseConnection::forCurrentThread().query(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_FALSE(integrity.isEmpty());
        EXPECT_EQ(integrity.first().first().toString(), QStringLiteral("ok"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE NOT EXISTS "
                        "(SELECT 1 FROM dt WHERE dt.map = ct.map AND dt.pda = ct.pda AND dt.status = 1)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE NOT EXISTS "
                        "(SELECT 1 FROM dt_temp WHERE dt_temp.map = ct_temp.map AND dt_temp.pda = ct_temp.pda)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE status = 1 AND (SELECT IFNULL(SUM(value), 0) FROM ct "
                        "WHERE ct.map = dt.map AND ct.pda = dt.pda) <> 10"),
                  0);
        // Numbers unique and rising with the keys; the sequence stands at the last one.
        EXPECT_EQ(count("SELECT COUNT(*) - COUNT(DISTINCT seq_nr) FROM dt WHERE doccode = 'RCP'"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT seq_nr, LAG(seq_nr) OVER (ORDER BY map) AS previous "
                        "FROM dt WHERE doccode = 'RCP') WHERE previous >= seq_nr"),
                  0);
        EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'RCP'"),
                  count("SELECT IFNULL(MAX(seq_nr), 41) FROM dt WHERE doccode = 'RCP'"));
        const qint64 finished = count("SELECT COUNT(*) FROM dt WHERE doccode = 'RCP'");
        EXPECT_GT(finished, finishedBefore) << "a sale the child reported finished is gone";
        finishedBefore = finished;
        if (HasFailure())
            break;
    }
    EXPECT_GE(runs, std::min(3, maxRuns));
}
