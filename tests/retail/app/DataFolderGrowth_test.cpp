// A shop's data folder over many days, started anew each morning: it grows with the sales and e-invoicing
// traces it keeps, not with change-log rows the back office has taken, upgrade copies or the write-ahead log.
#include "support/GuiTestApplication.h"
#include "support/RestoredCopy.h"

#include "app/AppDelegate.h"
#include "core/DataFolder.h"
#include "core/Globals.h"
#include "db/ChangeLogUpkeep.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shared/PosTranMaster.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

constexpr int GrowthDays = 9;
constexpr int SalesPerDay = 60;
constexpr int SentBytes = 1500;
constexpr int AnswerBytes = 600;

qint64 growthScalar(const QString& sql, const QVariantList& binds = {})
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

qint64 sizeOf(const QString& file)
{
    return QFileInfo(file).exists() ? QFileInfo(file).size() : 0;
}

bool saveRow(const RecordClass& cls, const QVariantMap& values, bool insert, Error* error)
{
    auto record = PersistentRecord::fromRow(cls, values);
    if (insert)
        record->prepareInsert();
    else
        record->prepareUpdate();
    return record->saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}

class DataFolderGrowthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        ASSERT_TRUE(m_dir.isValid());
        m_previous = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", m_dir.filePath(QStringLiteral("data")).toUtf8());
    }
    void TearDown() override
    {
        BackgroundWork::waitForAll(30000);
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
        if (m_previous.isEmpty())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previous);
    }

    // The next morning's start: nothing held in memory survives, and the start's upkeep runs to its end.
    static void startTheDay()
    {
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
        PersistentRecord::uncacheAllModels();
        Globals::sharedSingletonInstance().setPda(QString());
        Error error;
        ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
        ASSERT_TRUE(AppDelegate::startUpkeep().wait(60000));
    }

    // A day of sales: an opening, and per sale its payment and its e-invoicing trace, sent and answered, each
    // save a transaction of its own as at the counter.
    static void sellDay(int day)
    {
        const QString pda = Globals::sharedSingletonInstance().pda();
        const QDateTime morning = QDateTime(QDate(2026, 3, 1).addDays(day), QTime(8, 0));
        const qint64 opening = qint64(day) * 1000000;
        Error e;
        ASSERT_TRUE(saveRow(PosTranMaster::staticRecordClass(),
                            {{"map", opening}, {"pda", pda}, {"store", "S01"}, {"cash_register", "CR1"},
                             {"iuser", "cashier"}, {"start", morning}, {"curdate", morning}, {"closed", 0}},
                            true, &e))
            << e.errorMessage().toStdString() << " " << e.detail().toStdString();
        for (int n = 1; n <= SalesPerDay; ++n) {
            const qint64 map = opening + n;
            const QDateTime when = morning.addSecs(n * 60);
            ASSERT_TRUE(DatabaseConnection::forCurrentThread().inTransaction(
                [&](Error* step) {
                    return saveRow(Ct::staticRecordClass(),
                                   {{"map", map}, {"pda", pda}, {"line", 1}, {"store", "S01"}, {"cash_register", "CR1"},
                                    {"iuser", "cashier"}, {"from_document", 1}, {"insdate", when}, {"curdate", when},
                                    {"payway_doctype", "EIS"}, {"payway", "CASH"}, {"sign", 1}, {"value", 12.5}, {"canceled", 0},
                                    {"map_tran_pos", opening}},
                                   true, step)
                        && saveRow(MyDataDocumentTrace::staticRecordClass(),
                                   {{"map", map}, {"pda", pda}, {"mydata_service", "MD01"}, {"status", -1},
                                    {"send_data", QString(SentBytes, QLatin1Char('s'))}, {"curdate", when}},
                                   true, step);
                },
                &e))
                << e.errorMessage().toStdString() << " " << e.detail().toStdString();
            // The provider's answer comes back to the same trace.
            ASSERT_TRUE(saveRow(MyDataDocumentTrace::staticRecordClass(),
                                // A mark of its own: the database refuses one mark for two documents.
                                {{"map", map}, {"pda", pda}, {"status", 1}, {"mark", QString::number(map)},
                                 {"send_data", QString(SentBytes, QLatin1Char('s'))},
                                 {"get_data", QString(AnswerBytes, QLatin1Char('a'))}},
                                false, &e))
                << e.errorMessage().toStdString() << " " << e.detail().toStdString();
        }
    }

    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace

namespace {

// The first sale of the first day: its payment row's first transfer is confirmed and its second is not, its
// trace's rows were never taken.
constexpr qint64 UntakenSale = 1000001;

// What the back office does after a day: it takes the change-log rows and marks both transfers.
void backOfficeTakesTheLogs()
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QString now = DatabaseConnection::currentDateTimeText();
    for (const QString& table : ChangeLogUpkeep::logTables(db)) {
        const bool keyed = db.columnsOfTable(table).contains(QLatin1String("map"));
        const QString untaken = keyed ? QStringLiteral(" AND map <> %1").arg(UntakenSale) : QString();
        ASSERT_GE(db.execute(QStringLiteral("UPDATE %1 SET log_transfer = 1, log_transfer_date = ?, log_transfer2 = 1, "
                                            "log_transfer2_date = ? WHERE log_transfer2 = 0%2")
                                 .arg(table, untaken),
                             {now, now}),
                  0);
    }
    ASSERT_GE(db.execute(QStringLiteral("UPDATE ct_log SET log_transfer = 1, log_transfer_date = ? WHERE map = ?"),
                         {now, UntakenSale}),
              0);
}

QStringList copiesIn(const QString& folder)
{
    return QDir(folder + QStringLiteral("/backups")).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST_F(DataFolderGrowthTest, OverManyDaysTheFolderGrowsOnlyWithWhatIsKept)
{
    ASSERT_NO_FATAL_FAILURE(startTheDay());
    const QString database = DataFolder::databaseFile();
    const auto onDisk = [&] { return sizeOf(database) + sizeOf(database + QStringLiteral("-wal")); };
    // The bytes on disk, and those of the pages holding the records and their indexes (no log, no free page).
    const auto keptPages = [] {
        return growthScalar(QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name NOT LIKE '%\\_log' ESCAPE '\\' "
                                           "AND name NOT LIKE '%\\_log\\_%' ESCAPE '\\'"));
    };
    std::pair<qint64, qint64> beforeDay5;
    for (int day = 1; day <= GrowthDays; ++day) {
        // A new build on the second, third and fourth mornings: each start upgrades the database after a copy.
        if (day >= 2 && day <= 4) {
            ASSERT_GE(DatabaseConnection::forCurrentThread().execute(QStringLiteral("DROP INDEX mydata_document_trace_unsent")), 0);
        }
        ASSERT_NO_FATAL_FAILURE(startTheDay());
        EXPECT_LE(sizeOf(database + QStringLiteral("-wal")), DatabaseConnection::WalSizeLimit) << "day " << day;
        EXPECT_LE(copiesIn(DataFolder::path()).size(), Schema::BackupsKept) << "day " << day;
        if (day == 5)
            beforeDay5 = {onDisk(), keptPages()};
        ASSERT_NO_FATAL_FAILURE(sellDay(day));
        ASSERT_NO_FATAL_FAILURE(backOfficeTakesTheLogs());
    }
    ASSERT_NO_FATAL_FAILURE(startTheDay());

    // Only the rows still owed to the back office are left, and no log row holds a trace's payload again.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    for (const QString& table : ChangeLogUpkeep::logTables(db)) {
        const qint64 owed = table == QLatin1String("ct_log") ? 1 : table == QLatin1String("mydata_document_trace_log") ? 2 : 0;
        EXPECT_EQ(growthScalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)), owed) << table.toStdString();
    }
    EXPECT_EQ(growthScalar(QStringLiteral("SELECT count(*) FROM ct_log WHERE map = ? AND log_transfer = 1 AND log_transfer2 = 0"),
                           {UntakenSale}),
              1);
    EXPECT_EQ(growthScalar(QStringLiteral("SELECT count(*) FROM mydata_document_trace_log WHERE map = ? AND log_transfer = 0"),
                           {UntakenSale}),
              2);
    EXPECT_EQ(growthScalar(QStringLiteral("SELECT count(*) FROM mydata_document_trace_log WHERE send_data IS NOT NULL "
                                          "OR get_data IS NOT NULL")),
              0);
    // Every trace keeps what it sent and what came back.
    EXPECT_EQ(growthScalar(QStringLiteral("SELECT count(*) FROM mydata_document_trace WHERE length(send_data) = ? "
                                          "AND length(get_data) = ?"),
                           {SentBytes, AnswerBytes}),
              GrowthDays * SalesPerDay);

    // From the fifth morning on the files grew by the pages of what is kept, and by no more than one day's
    // log rows (the pages they took are free again, for the next day's): nothing else piles up.
    const qint64 grown = onDisk() - beforeDay5.first;
    const qint64 keptGrown = keptPages() - beforeDay5.second;
    EXPECT_GT(keptGrown, (GrowthDays - 4) * SalesPerDay * (SentBytes + AnswerBytes));
    EXPECT_LE(grown - keptGrown, 96 * 1024) << grown << " bytes on disk, " << keptGrown << " kept";
    EXPECT_LE(sizeOf(database + QStringLiteral("-wal")), DatabaseConnection::WalSizeLimit);

    // Three upgrades, the newest copy kept (the fourth morning's), compressed: restored, it holds the sales of
    // the three days before.
    const QStringList copies = copiesIn(DataFolder::path());
    ASSERT_EQ(copies.size(), Schema::BackupsKept);
    QList<qint64> salesInCopies;
    for (const QString& copy : copies) {
        const QString restored = restoredCopy(DataFolder::path() + QStringLiteral("/backups/") + copy);
        ASSERT_FALSE(restored.isEmpty()) << copy.toStdString();
        const auto opened = DatabaseConnection::openSeparate(restored);
        salesInCopies << opened->query(QStringLiteral("SELECT count(*) AS n FROM ct WHERE map < ?"), {qint64(GrowthDays + 1) * 1000000}).value(0).value(QStringLiteral("n")).toLongLong();
    }
    std::sort(salesInCopies.begin(), salesInCopies.end());
    EXPECT_EQ(salesInCopies, (QList<qint64>{3 * SalesPerDay}));
}
