// A device's shutdown is a quit: SIGTERM (and SIGINT, SIGHUP) to the application with an empty sale on
// screen ends it as closing its window does (the empty sale is not left parked, the settings copy takes what
// the run added), and the empty sales a kill left parked go at the next start while a parked sale with
// anything in it stays. The test program runs itself as the application: a child started with
// TAMEIO_SIGNAL_CHILD_DIR logs in there, opens a sale and waits for its end.

#include "WalkFixture.h"
#include "support/ChildReady.h"
#include "support/TestChild.h"

#include "app/AppDelegate.h"
#include "app/GlobalsDelegateObject.h"
#include "app/QuitSignals.h"
#include "core/Globals.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/sale/ui/SalesContainerViewController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

const char* const kSignalChildFolder = "TAMEIO_SIGNAL_CHILD_DIR";
// "first": opens the shift and the register; "park": also parks a sale with a line before the empty one.
const char* const kSignalChildSteps = "TAMEIO_SIGNAL_CHILD_STEPS";
const QSize kSignalSize(1024, 768);

qint64 folderScalar(const QString& sql, const QVariantList& binds = {})
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

QString folderText(const QString& sql)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
    return rows.isEmpty() ? QString() : rows.first().first().toString();
}

} // namespace

class QuitSignalWalk : public WalkTest {
protected:
    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(10000);
        }
        WalkTest::TearDown();
    }

    // The application in a child on this test's folder, with a sale on screen once it says "ready".
    void startChild(const QString& steps)
    {
        QProcessEnvironment env = testChildEnvironment();
        env.insert(QString::fromLatin1(kSignalChildFolder), dataDir.path());
        env.insert(QString::fromLatin1(kSignalChildSteps), steps);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QuitSignalWalk.Child*")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(waitForChildReady(child, 120000)) << child.readAllStandardError().toStdString();
    }

    // This process reads the folder's database (nothing of the child's is held in memory).
    void readFolder()
    {
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::setDatabaseFile(QDir(dataDir.path()).filePath(QStringLiteral("tameio.sqlite")));
    }

    QProcess child;
};

// The child: the application as main() runs it, signals included.
TEST_F(QuitSignalWalk, ChildSellsUntilItEnds)
{
    const QString folder = qEnvironmentVariable(kSignalChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the signal tests' child";
    const QString steps = qEnvironmentVariable(kSignalChildSteps);
    qputenv("TAMEIO_DATA_DIR", folder.toUtf8());
    start(kSignalSize);
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    if (steps.contains(QStringLiteral("first")))
        openShiftAndRegister();
    closeEverySheet();
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    if (steps.contains(QStringLiteral("park"))) {
        ASSERT_TRUE(Taps::tapText(tiles.first()));
        Taps::scan(QStringLiteral("5201234000018"));
        Taps::pressKey(Qt::Key_Escape, window());
        closeEverySheet();
    }
    // The empty sale on screen.
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    ASSERT_NE(Taps::findByName(QStringLiteral("itemSearchField")), nullptr);
    QuitSignals::install([this](int) { app->closeWindow(); });
    std::printf("ready\n");
    std::fflush(stdout);
    runChildApplicationToItsEnd(app);
}

TEST_F(QuitSignalWalk, ShutdownAndTerminalSignalsWithAnEmptySaleOnScreenEndAsAClosedWindow)
{
    startChild(QStringLiteral("first"));
    readFolder();
    ASSERT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM dt_temp")), 1) << "the sale on screen has its document";
    const QString chosenRegister = QSettings(SettingsBundle::settingsFile(), QSettings::IniFormat)
                                       .value(GlobalsDelegateObject::CashRegisterCodeKey)
                                       .toString();
    ASSERT_FALSE(chosenRegister.isEmpty()) << "the first login chose a register";
    EXPECT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM device_setting WHERE key = ?"), {GlobalsDelegateObject::CashRegisterCodeKey}), 0)
        << "the first login's register is not in the copy taken at the start";
    DatabaseConnection::setDatabaseFile(QString());

    // A shutdown, then Ctrl-C and a closed terminal on the runs after it.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        if (signal != SIGTERM)
            startChild(QString());
        ASSERT_TRUE(signalTestChild(child, signal)) << "the child is not running";
        const bool ended = child.waitForFinished(10000);
        ASSERT_TRUE(ended);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by the signal, not as a quit";
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        readFolder();
        EXPECT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM dt_temp")), 0) << "an empty sale was left parked";
        const QString copied = folderText(
            QStringLiteral("SELECT value FROM device_setting WHERE key = '%1'").arg(GlobalsDelegateObject::CashRegisterCodeKey));
        EXPECT_TRUE(copied.contains(chosenRegister)) << "the settings copy was not refreshed: " << copied.toStdString();
        DatabaseConnection::setDatabaseFile(QString());
    }
}

TEST_F(QuitSignalWalk, EmptySalesAKillLeftParkedGoAtTheNextStart)
{
    startChild(QStringLiteral("first park"));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    readFolder();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    ASSERT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM dt_temp")), 2) << "the parked sale and the empty one";
    const Rows empty = db.query(QStringLiteral("SELECT map, pda FROM dt_temp d WHERE NOT EXISTS "
                                               "(SELECT 1 FROM pt_temp p WHERE p.map = d.map AND p.pda = d.pda)"));
    ASSERT_EQ(empty.size(), 1);
    const qint64 emptyMap = empty.first().value(QStringLiteral("map")).toLongLong();
    const QString pda = empty.first().value(QStringLiteral("pda")).toString();
    // Copies of the empty one that carry something beside their header stay parked: a card sent to the
    // terminal (even settled), a payment row.
    const qint64 withCard = emptyMap + 1;
    const qint64 withPayment = emptyMap + 2;
    for (const qint64 map : {withCard, withPayment}) {
        ASSERT_GE(db.execute(QStringLiteral("CREATE TEMP TABLE copied AS SELECT * FROM dt_temp WHERE map = ? AND pda = ?"), {emptyMap, pda}), 0);
        ASSERT_GE(db.execute(QStringLiteral("UPDATE copied SET map = ?"), {map}), 0);
        ASSERT_GE(db.execute(QStringLiteral("INSERT INTO dt_temp SELECT * FROM copied")), 0);
        ASSERT_GE(db.execute(QStringLiteral("DROP TABLE copied")), 0);
    }
    ASSERT_GE(db.execute(QStringLiteral("INSERT INTO card_request (map, pda, dt_map, dt_pda, amount, state) VALUES (1, ?, ?, ?, 5.0, 3)"),
                         {pda, withCard, pda}),
              0);
    ASSERT_GE(db.execute(QStringLiteral("INSERT INTO ct_temp (map, pda, line, store, cash_register, iuser, from_document, insdate, "
                                        "curdate, payway_doctype, payway, sign, value) "
                                        "SELECT map, pda, 1, ifnull(store, 'S'), ifnull(cash_register, 'R'), ifnull(iuser, 'U'), 1, "
                                        "ifnull(curdate, ''), ifnull(curdate, ''), 'X', '01', 1, 5.0 "
                                        "FROM dt_temp WHERE map = ?"),
                         {withPayment}),
              0);
    ASSERT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM dt_temp")), 4);
    DatabaseConnection::setDatabaseFile(QString());

    // The next start.
    start(kSignalSize);
    readFolder();
    EXPECT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM dt_temp WHERE map = ?"), {emptyMap}), 0) << "the empty sale stayed";
    EXPECT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM dt_temp")), 3) << "only the empty sale goes";
    EXPECT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM pt_temp")), 1) << "the parked sale keeps its line";
}

// A shutdown while the word index takes in a whole catalogue (the first start after an update) empties the
// write-ahead log into the database as every end does, and loses nothing: what the index took in is in it,
// the rest is still queued for the next start.
TEST_F(QuitSignalWalk, AShutdownWhileTheIndexFillsEmptiesTheWriteAheadLog)
{
    startChild(QStringLiteral("first"));
    ASSERT_TRUE(signalTestChild(child, SIGTERM)) << "the child is not running";
    ASSERT_TRUE(child.waitForFinished(10000));
    readFolder();
    constexpr int Items = 120000;
    ASSERT_GE(DatabaseConnection::forCurrentThread().execute(
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                                 "INSERT INTO item (code, descr, barcode, vat_category, price) "
                                 "SELECT 'QW' || i, 'Ποτήρι κρασιού κρυστάλλινο ' || i, '2900' || i, "
                                 "(SELECT min(code) FROM vat_category), 2 FROM n"),
                  {Items}),
              0);
    ASSERT_TRUE(DatabaseConnection::forCurrentThread().checkpointTruncate());
    DatabaseConnection::closeForCurrentThread();
    DatabaseConnection::setDatabaseFile(QString());

    startChild(QString());
    readFolder();
    const auto left = [] { return folderScalar(QStringLiteral("SELECT COUNT(*) FROM item_search_pending")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return left() < Items - 2 * 250; }, 60000)) << "the index did not start";
    const QString wal = QDir(dataDir.path()).filePath(QStringLiteral("tameio.sqlite-wal"));
    ASSERT_GT(QFileInfo(wal).size(), 0) << "the index's batches went into the log";
    // This process keeps the database open, idle, as another program may (a copy being checked): the
    // last connection's close then leaves the log file in place, and the till's end alone empties it.
    ASSERT_TRUE(signalTestChild(child, SIGTERM)) << "the child is not running";
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(QFileInfo::exists(wal) ? QFileInfo(wal).size() : 0, 0) << "the write-ahead log was left behind";

    EXPECT_GT(left(), 0) << "the index was full before the shutdown";
    EXPECT_EQ(folderScalar(QStringLiteral("SELECT COUNT(*) FROM item i WHERE i.code LIKE 'QW%' "
                                          "AND NOT EXISTS (SELECT 1 FROM item_search_word w WHERE w.code = i.code) "
                                          "AND NOT EXISTS (SELECT 1 FROM item_search_pending p WHERE p.code = i.code)")),
              0)
        << "an item neither in the index nor queued for it";
    DatabaseConnection::closeForCurrentThread();
    DatabaseConnection::setDatabaseFile(QString());
}
