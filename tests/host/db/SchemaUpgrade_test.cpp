// Databases made by earlier builds open complete in this one: the fixtures are SQL dumps of data folders
// made by builds that changed the schema (tools/schema_fixture.py makes one), each upgraded here to equal a
// fresh database while every row it held stays as it was.
#include "support/CoreTestApplication.h"
#include "support/RestoredCopy.h"
#include "support/SmallDisk.h"
#include "support/SqlDump.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "db/SchemaShape.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kFixtures = schemaFixtureFolder();

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

QString valueText(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("<null>") : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
}

// Every row of every table, as sorted texts of the given columns (all of the table's when none are given).
struct Contents {
    QMap<QString, QStringList> columns;
    QMap<QString, QStringList> rows;
};

Contents contentsOf(DatabaseConnection& db, const QMap<QString, QStringList>& only = {})
{
    Contents out;
    const SchemaShape shape = SchemaShape::of(db);
    for (auto t = shape.tables.begin(); t != shape.tables.end(); ++t) {
        QStringList columns = only.value(t.key());
        if (columns.isEmpty()) {
            for (const auto& c : t.value().columns)
                columns << c.name;
        }
        QStringList rows;
        for (const Row& r : db.query(QStringLiteral("SELECT * FROM \"%1\"").arg(t.key()))) {
            QStringList values;
            for (const QString& c : columns)
                values << (r.contains(c) ? valueText(r.value(c)) : QStringLiteral("<no column>"));
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        out.columns.insert(t.key(), columns);
        out.rows.insert(t.key(), rows);
    }
    return out;
}

QStringList texts(const QList<SchemaShape::Difference>& differences)
{
    QStringList out;
    for (const auto& d : differences)
        out << d.text();
    return out;
}

QStringList backupsIn(const QString& folder)
{
    return QDir(folder + QStringLiteral("/backups")).entryList(QDir::Files);
}

// The built-in schema folders copied to the disk, for a test to change.
QString copySchemaTo(const QString& root)
{
    QDirIterator it(Schema::resourceRoot(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        writeText(root + file.mid(Schema::resourceRoot().size()), readText(file));
    }
    return root;
}

class SchemaUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTestApplication::ensure();
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SchemaUpgradeTest, EveryLandedDatabaseBecomesAFreshOneAndKeepsEveryRow)
{
    SchemaShape fresh;
    {
        TempDatabase db;
        fresh = SchemaShape::of(DatabaseConnection::forCurrentThread());
    }
    ASSERT_GT(fresh.tables.size(), 50);
    const QStringList dumps = QDir(kFixtures).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_GE(dumps.size(), 2) << kFixtures.toStdString();
    for (const QString& dump : dumps) {
        SCOPED_TRACE(dump.toStdString());
        const QString folder = m_dir.filePath(dump);
        QDir().mkpath(folder);
        auto db = loadSqlDump(kFixtures + QLatin1Char('/') + dump, folder + QStringLiteral("/tameio.sqlite"));
        const Contents before = contentsOf(*db);
        ASSERT_GT(before.rows.value(QStringLiteral("dt")).size(), 0) << "the fixture holds documents";
        ASSERT_GT(before.rows.value(QStringLiteral("ct")).size(), 0) << "and payments";
        ASSERT_GT(before.rows.value(QStringLiteral("pos_tran_master")).size(), 0) << "and an opening";

        Error error;
        SchemaUpgrade report;
        ASSERT_TRUE(Schema::apply(*db, &error, &report)) << error.detail().toStdString();
        EXPECT_EQ(texts(SchemaShape::compare(fresh, SchemaShape::of(*db))), QStringList());
        EXPECT_TRUE(texts(report.remaining).isEmpty()) << texts(report.remaining).join(QLatin1Char('\n')).toStdString();

        // Every row is still there with its values (an upgrade may add rows, such as its own bookkeeping).
        const Contents after = contentsOf(*db, before.columns);
        for (auto t = before.rows.begin(); t != before.rows.end(); ++t) {
            QStringList left = after.rows.value(t.key());
            for (const QString& row : t.value())
                EXPECT_TRUE(left.removeOne(row)) << t.key().toStdString() << ": " << row.toStdString();
        }

        // The copy taken first holds the database as it was; a database of this schema needs none.
        if (!report.upgraded) {
            EXPECT_EQ(backupsIn(folder), QStringList());
            continue;
        }
        ASSERT_EQ(backupsIn(folder).size(), 1);
        EXPECT_EQ(report.backupFile, folder + QStringLiteral("/backups/") + backupsIn(folder).first());
        {
            const QString restored = restoredCopy(report.backupFile);
            ASSERT_FALSE(restored.isEmpty()) << report.backupFile.toStdString();
            auto copy = DatabaseConnection::openSeparate(restored);
            const Contents kept = contentsOf(*copy);
            EXPECT_EQ(kept.rows, before.rows);
            EXPECT_EQ(kept.columns, before.columns);
        }
        // A second start finds nothing to do and copies nothing.
        ASSERT_TRUE(Schema::apply(*db, &error, &report)) << error.detail().toStdString();
        EXPECT_FALSE(report.upgraded);
        EXPECT_EQ(backupsIn(folder).size(), 1);
    }
}

// The oldest landed database lacked columns that declare a default: its rows take that default.
TEST_F(SchemaUpgradeTest, ColumnsAddedToOldRowsHoldTheirDeclaredDefaults)
{
    auto db = loadSqlDump(kFixtures + QStringLiteral("/2026-12-14-c2c6f05.sql"), m_dir.filePath(QStringLiteral("old.sqlite")));
    ASSERT_FALSE(db->columnsOfTable(QStringLiteral("iuser")).contains(QStringLiteral("edit_document_sequence")));
    Error error;
    ASSERT_TRUE(Schema::apply(*db, &error)) << error.detail().toStdString();
    // Each holds for every row the fixture had (and there are some).
    for (const char* sql : {"SELECT count(*) = 3 AND sum(edit_document_sequence = 0) = 3 FROM iuser",
                            "SELECT count(*) = 2 AND sum(giftcard_scenario IS NULL) = 2 FROM store",
                            "SELECT count(*) > 0 AND sum(brand IS NULL) = count(*) FROM item"}) {
        SCOPED_TRACE(sql);
        const Rows rows = db->query(QString::fromLatin1(sql), {}, &error);
        ASSERT_EQ(rows.size(), 1) << error.detail().toStdString();
        EXPECT_EQ(rows.first().first().toInt(), 1);
    }
}

TEST_F(SchemaUpgradeTest, AFailedUpgradeLeavesTheDatabaseAsItWas)
{
    const struct {
        const char* name;
        const char* file;    // written below the copied schema
        const char* replace; // in that file's text (empty: the text is the whole file)
        const char* with;
        const char* key;
        const char* detail;
        bool copied;
    } cases[] = {
        // Runs on a fresh database; the stores an old one holds clash with themselves.
        {"a migration that fails halfway", "host/migrations/9990.sql", "",
         "ALTER TABLE store ADD COLUMN upgrade_probe TEXT;\nINSERT INTO store (code) SELECT code FROM store;\n",
         "alertMessageDatabaseUpgradeFailed", "9990.sql", true},
        {"a declared column ALTER TABLE cannot add", "host/10-store.sql", "    print_server_url TEXT,\n",
         "    print_server_url TEXT,\n    shop_kind TEXT NOT NULL,\n", "alertMessageDatabaseUpgradeFailed",
         "store.shop_kind", true},
        {"two migrations with one number", "host/migrations/0021-again.sql", "", "SELECT 1;\n",
         "alertMessageDatabaseError", "share number 21", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString root = copySchemaTo(folder + QStringLiteral("/schema"));
        const QString file = root + QLatin1Char('/') + QString::fromLatin1(c.file);
        const QString text = *c.replace ? readText(file).replace(QString::fromLatin1(c.replace), QString::fromLatin1(c.with))
                                        : QString::fromLatin1(c.with);
        ASSERT_TRUE(text.contains(QString::fromLatin1(c.with)));
        ASSERT_TRUE(writeText(file, text));
        auto db = loadSqlDump(kFixtures + QStringLiteral("/2026-12-14-c2c6f05.sql"), folder + QStringLiteral("/tameio.sqlite"));
        const Contents before = contentsOf(*db);

        Error error;
        EXPECT_FALSE(Schema::applyFrom(root, *db, &error));
        EXPECT_EQ(error.messageTranslationKey(), QString::fromLatin1(c.key));
        EXPECT_TRUE(error.detail().contains(QString::fromLatin1(c.detail))) << error.detail().toStdString();
        const Contents after = contentsOf(*db);
        EXPECT_EQ(after.columns, before.columns);
        EXPECT_EQ(after.rows, before.rows);
        ASSERT_EQ(backupsIn(folder).size(), c.copied ? 1 : 0);
        if (c.copied) {
            EXPECT_TRUE(error.errorMessage().contains(QDir::toNativeSeparators(folder + QStringLiteral("/backups/")
                                                                              + backupsIn(folder).first())))
                << error.errorMessage().toStdString();
        }
    }
}

// What the declaring files say reaches an existing database without a migration.
TEST_F(SchemaUpgradeTest, DeclaredObjectsAnExistingDatabaseLacksAreMadeAsDeclared)
{
    const struct {
        const char* name;
        const char* change;
    } cases[] = {
        {"an index made otherwise", "DROP INDEX attendance_open; CREATE INDEX attendance_open ON attendance (store)"},
        {"a trigger missing", "DROP TRIGGER item_search_after_insert"},
        {"a declared column missing", "ALTER TABLE store DROP COLUMN giftcard_scenario"},
        {"a log twin's column missing", "ALTER TABLE ct_log DROP COLUMN notes"},
        {"a table missing", "DROP TABLE giftcard_scenario"},
    };
    const SchemaShape expected = Schema::expectedShape();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase db;
        DatabaseConnection& connection = DatabaseConnection::forCurrentThread();
        for (const QString& s : QString::fromLatin1(c.change).split(QStringLiteral("; ")))
            db.exec(s);
        connection.forgetTableColumns();
        ASSERT_FALSE(SchemaShape::compare(expected, SchemaShape::of(connection)).isEmpty());
        Error error;
        SchemaUpgrade report;
        ASSERT_TRUE(Schema::apply(connection, &error, &report)) << error.detail().toStdString();
        EXPECT_TRUE(report.upgraded);
        EXPECT_EQ(texts(SchemaShape::compare(expected, SchemaShape::of(connection))), QStringList());
    }
}

// A migration that rebuilds a table (make a new one, copy, drop, rename) loses the indexes and triggers made
// on the old one; a fresh database is made by the same steps, so only the declarations themselves show it.
TEST_F(SchemaUpgradeTest, ATableRebuiltByAMigrationKeepsItsDeclaredIndexesAndTriggers)
{
    const QString queue = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS shelf_queue (code TEXT NOT NULL PRIMARY KEY);\n"
        "CREATE INDEX IF NOT EXISTS shelf_descr ON shelf (descr);\n"
        "CREATE TRIGGER IF NOT EXISTS shelf_queue_insert AFTER INSERT ON shelf BEGIN "
        "INSERT OR IGNORE INTO shelf_queue (code) VALUES (NEW.code); END;\n");
    const QString oldRoot = m_dir.filePath(QStringLiteral("old-schema"));
    ASSERT_TRUE(writeText(oldRoot + QStringLiteral("/host/10-shelf.sql"),
                          QStringLiteral("CREATE TABLE IF NOT EXISTS shelf (code TEXT NOT NULL PRIMARY KEY, descr TEXT, "
                                         "size TEXT);\n") + queue));
    // The size becomes a number: ALTER TABLE cannot change a type, so the migration rebuilds the table.
    const QString root = m_dir.filePath(QStringLiteral("schema"));
    ASSERT_TRUE(writeText(root + QStringLiteral("/host/10-shelf.sql"),
                          QStringLiteral("CREATE TABLE IF NOT EXISTS shelf (code TEXT NOT NULL PRIMARY KEY, descr TEXT, "
                                         "size INTEGER NOT NULL DEFAULT 0);\n") + queue));
    ASSERT_TRUE(writeText(root + QStringLiteral("/host/migrations/0001.sql"),
                          QStringLiteral("CREATE TABLE shelf_rebuilt (code TEXT NOT NULL PRIMARY KEY, descr TEXT, "
                                         "size INTEGER NOT NULL DEFAULT 0);\n"
                                         "INSERT INTO shelf_rebuilt SELECT code, descr, CAST(ifnull(size, 0) AS INTEGER) FROM shelf;\n"
                                         "DROP TABLE shelf;\n"
                                         "ALTER TABLE shelf_rebuilt RENAME TO shelf;\n")));
    const auto objectsOnShelf = [](DatabaseConnection& db) {
        QStringList names;
        for (const Row& r : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = 'shelf' "
                                                    "AND type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY name")))
            names << r.value(QStringLiteral("name")).toString();
        return names;
    };
    const QStringList declared{QStringLiteral("shelf_descr"), QStringLiteral("shelf_queue_insert")};

    struct Road {
        const char* name;
        bool old; // a database of the build before the migration, with rows
    };
    for (const Road road : {Road{"a fresh database", false}, Road{"an upgraded one", true}}) {
        SCOPED_TRACE(road.name);
        const QString file = m_dir.filePath(QString::fromLatin1(road.name).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".sqlite"));
        auto db = DatabaseConnection::openSeparate(file);
        Error error;
        if (road.old) {
            ASSERT_TRUE(Schema::applyFrom(oldRoot, *db, &error)) << error.detail().toStdString();
            ASSERT_GE(db->execute(QStringLiteral("INSERT INTO shelf (code, descr, size) VALUES ('A', 'top', '3')")), 0);
        }
        SchemaUpgrade report;
        ASSERT_TRUE(Schema::applyFrom(root, *db, &error, &report)) << error.detail().toStdString();
        EXPECT_EQ(objectsOnShelf(*db), declared);
        EXPECT_EQ(texts(report.remaining), QStringList());
        // What the trigger is for: a new row reaches the queue.
        ASSERT_GE(db->execute(QStringLiteral("INSERT INTO shelf (code, descr) VALUES ('B', 'low')")), 0);
        EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) AS n FROM shelf_queue WHERE code = 'B'")).value(0).value(QStringLiteral("n")).toInt(), 1);
        if (road.old) {
            EXPECT_EQ(db->query(QStringLiteral("SELECT size FROM shelf WHERE code = 'A'")).value(0).value(QStringLiteral("size")).toInt(), 3);
        }

        // The check names a declared trigger the database lacks, whatever the migrations do.
        ASSERT_GE(db->execute(QStringLiteral("DROP TRIGGER shelf_queue_insert")), 0);
        EXPECT_EQ(texts(Schema::check(*db, root, &error)), QStringList{QStringLiteral("trigger shelf_queue_insert is missing")});
    }
}

TEST(SchemaStatementsTest, SplitsWhereSQLiteEndsAStatement)
{
    const struct {
        const char* name;
        const char* text;
        QStringList statements;
    } cases[] = {
        {"a trigger over several lines",
         "CREATE TRIGGER t AFTER INSERT ON a BEGIN\n  UPDATE b SET n = n + 1;\n  UPDATE c SET n = 0;\nEND;\nSELECT 1;\n",
         {"CREATE TRIGGER t AFTER INSERT ON a BEGIN\n  UPDATE b SET n = n + 1;\n  UPDATE c SET n = 0;\nEND;",
          "SELECT 1;"}},
        {"a string with a semicolon at a line's end", "INSERT INTO a VALUES ('x;\n-- y');\nSELECT 2;",
         {"INSERT INTO a VALUES ('x;\n-- y');", "SELECT 2;"}},
        {"comments around", "-- one\nSELECT 1; -- after\n-- two\n", {"SELECT 1; -- after"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Schema::statements(QString::fromLatin1(c.text)), c.statements);
    }
}

// Every update copies the database first; only the copy it made stays, the older ones (compressed, an earlier
// build's uncompressed ones, one a kill cut off) going once the new one is whole, also when the clock is behind
// their names (a clock set back since, a copy cut off in the future): the one kept is the one just written.
// Files that are not the upgrade's copies stay whatever their names.
TEST_F(SchemaUpgradeTest, AnUpgradeKeepsTheNewestCopyAndNothingElseOfItsOwn)
{
    const QString folder = m_dir.filePath(QStringLiteral("kept"));
    const QString path = folder + QStringLiteral("/tameio.sqlite");
    QDir().mkpath(folder + QStringLiteral("/backups"));
    auto db = DatabaseConnection::openSeparate(path);
    Error error;
    ASSERT_TRUE(Schema::apply(*db, &error)) << error.detail().toStdString();
    // Named around the clock of this run: copies behind it and ahead of it.
    const QDateTime now = QDateTime::currentDateTime();
    const auto stamped = [&now](qint64 days, const char* pattern) {
        return QString::fromLatin1(pattern).arg(now.addDays(days).toString(QStringLiteral("yyyyMMdd-HHmmss")));
    };
    struct Existing {
        QString name;
        bool stays;
    };
    const Existing existing[] = {
        {stamped(-700, "tameio-%1.sqlite"), false},
        {stamped(-20, "tameio-%1-10.sqlite"), false},
        {stamped(-1, "tameio-%1.sqlite.zst"), false},
        {stamped(-1, "tameio-%1-2.sqlite.zst"), false},
        {stamped(1, "tameio-%1.sqlite.zst"), false},
        {stamped(365, "tameio-%1-3.sqlite.zst"), false},
        {stamped(400, "tameio-%1.sqlite.zst.part"), false},
        {QStringLiteral("tameio-damaged.sqlite"), true},
        {stamped(500, "other-%1.sqlite.zst"), true},
        {stamped(500, "tameio-%1.sqlite.txt"), true},
        {stamped(500, "tameio-%1.sqlite.zst.txt"), true},
    };
    for (const Existing& e : existing)
        writeText(folder + QStringLiteral("/backups/") + e.name, QStringLiteral("copy"));
    // What a new build's files declare and the database lacks: the start upgrades it.
    ASSERT_GE(db->execute(QStringLiteral("DROP INDEX mydata_document_trace_unsent")), 0);

    SchemaUpgrade report;
    ASSERT_TRUE(Schema::apply(*db, &error, &report)) << error.detail().toStdString();
    ASSERT_TRUE(report.upgraded);
    QStringList expected{QFileInfo(report.backupFile).fileName()};
    for (const Existing& e : existing) {
        if (e.stays)
            expected << e.name;
    }
    expected.sort();
    EXPECT_EQ(backupsIn(folder), expected);
    const QString restored = restoredCopy(report.backupFile);
    ASSERT_FALSE(restored.isEmpty());
    auto copy = DatabaseConnection::openSeparate(restored);
    EXPECT_GT(copy->query(QStringLiteral("SELECT count(*) AS n FROM sqlite_master")).value(0).value(QStringLiteral("n")).toInt(), 50)
        << "the kept copy is whole";
}

// The change logs' indexes are made by the upgrade's steps, not by a declaring file: a database from before
// one of them is upgraded to have it, instead of being named at start as lacking it.
TEST_F(SchemaUpgradeTest, ADatabaseLackingAChangeLogIndexIsUpgradedToHaveIt)
{
    for (const char* index : {"ct_log_taken", "mydata_document_trace_log_map"}) {
        SCOPED_TRACE(index);
        const QString folder = m_dir.filePath(QLatin1String(index));
        QDir().mkpath(folder);
        auto db = DatabaseConnection::openSeparate(folder + QStringLiteral("/tameio.sqlite"));
        Error error;
        ASSERT_TRUE(Schema::apply(*db, &error)) << error.detail().toStdString();
        ASSERT_GE(db->execute(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index))), 0);

        SchemaUpgrade report;
        ASSERT_TRUE(Schema::apply(*db, &error, &report)) << error.detail().toStdString();
        EXPECT_TRUE(report.upgraded);
        EXPECT_EQ(texts(report.remaining), QStringList());
        EXPECT_EQ(db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?"),
                            {QLatin1String(index)})
                      .size(),
                  1);
        EXPECT_EQ(backupsIn(folder).size(), 1);
    }
}

namespace {

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database of a few megabytes of sales-like rows, closed with a declared index missing (what a new build
// finds): its next schema step upgrades it.
void makeDatabaseToUpgrade(const QString& path)
{
    auto db = DatabaseConnection::openSeparate(path);
    Error error;
    ASSERT_TRUE(Schema::apply(*db, &error)) << error.detail().toStdString();
    ASSERT_TRUE(db->inTransaction([&](Error* e) {
        for (int n = 0; n < 20000; ++n) {
            if (db->execute(QStringLiteral("INSERT INTO item (code, descr, barcode, price, vat_category, active) VALUES (?, ?, ?, ?, 1, 1)"),
                            {QStringLiteral("C%1").arg(n, 6, 10, QLatin1Char('0')),
                             QStringLiteral("Είδος %1 κόκκινο βαμβακερό").arg(n % 997),
                             QStringLiteral("52%1").arg(n, 11, 10, QLatin1Char('0')), 1.5 + n % 40},
                            e)
                < 0)
                return false;
        }
        return true;
    }, &error)) << error.detail().toStdString();
    ASSERT_GE(db->execute(QStringLiteral("DROP INDEX mydata_document_trace_unsent")), 0);
}

} // namespace

// The copy an upgrade keeps is one file, compressed, and the README's `zstd -d` gives back the database
// byte for byte as it was before the upgrade, whatever copies earlier updates had left.
TEST_F(SchemaUpgradeTest, AnUpgradeKeepsOneCompressedCopyThatRestoresToTheDatabaseAsItWas)
{
    const QString folder = m_dir.filePath(QStringLiteral("restore"));
    const QString path = folder + QStringLiteral("/tameio.sqlite");
    QDir().mkpath(folder + QStringLiteral("/backups"));
    ASSERT_NO_FATAL_FAILURE(makeDatabaseToUpgrade(path));
    // An earlier build's uncompressed copy, and one of the last update.
    ASSERT_TRUE(QFile::copy(path, folder + QStringLiteral("/backups/tameio-20261101-080000.sqlite")));
    ASSERT_TRUE(writeText(folder + QStringLiteral("/backups/tameio-20261201-080000.sqlite.zst"), QStringLiteral("copy")));
    const QByteArray before = bytesOf(path);
    ASSERT_GT(before.size(), 2 * 1024 * 1024);

    auto db = DatabaseConnection::openSeparate(path);
    Error error;
    SchemaUpgrade report;
    ASSERT_TRUE(Schema::apply(*db, &error, &report)) << error.detail().toStdString();
    ASSERT_TRUE(report.upgraded);
    EXPECT_EQ(backupsIn(folder), QStringList{QFileInfo(report.backupFile).fileName()});
    EXPECT_TRUE(report.backupFile.endsWith(QStringLiteral(".sqlite.zst"))) << report.backupFile.toStdString();
    EXPECT_LT(QFileInfo(report.backupFile).size(), before.size() / 3) << "compressed";
    EXPECT_EQ(QFileInfo(report.backupFile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QString restored = folder + QStringLiteral("/restored.sqlite");
    QString why;
    ASSERT_TRUE(restoreCopy(report.backupFile, restored, &why)) << why.toStdString();
    EXPECT_TRUE(bytesOf(restored) == before) << "the restored database differs from the one copied";
    auto copy = DatabaseConnection::openSeparate(restored);
    EXPECT_EQ(copy->query(QStringLiteral("PRAGMA integrity_check")).value(0).first().toString(), QStringLiteral("ok"));
    EXPECT_EQ(copy->query(QStringLiteral("SELECT count(*) FROM item WHERE code LIKE 'C%'")).value(0).first().toInt(), 20000);
}

// A copy that cannot be written (the disk full) stops the upgrade before its first step: the database stays
// as it was and takes writes again at once, nothing half-written is left in backups/, and the copy an
// earlier update left stays.
TEST_F(SchemaUpgradeTest, AnUpgradeWhoseCopyCannotBeWrittenStopsCleanly)
{
    SmallDisk disk(24LL * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    const QString folder = disk.path();
    const QString path = folder + QStringLiteral("/tameio.sqlite");
    ASSERT_NO_FATAL_FAILURE(makeDatabaseToUpgrade(path));
    const QString earlier = folder + QStringLiteral("/backups/tameio-20261201-080000.sqlite.zst");
    ASSERT_TRUE(writeText(earlier, QStringLiteral("the copy of the last update")));
    auto db = DatabaseConnection::openSeparate(path);
    const Contents before = contentsOf(*db);
    ASSERT_GT(disk.fill(), 0);

    Error error;
    SchemaUpgrade report;
    EXPECT_FALSE(Schema::apply(*db, &error, &report));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDatabaseBackupFailed"));
    EXPECT_TRUE(error.detail().contains(QStringLiteral("space")) || error.detail().contains(QStringLiteral("full")))
        << "the cause is named: " << error.detail().toStdString();
    EXPECT_FALSE(report.upgraded);
    EXPECT_EQ(backupsIn(folder), QStringList{QFileInfo(earlier).fileName()});
    EXPECT_EQ(readText(earlier), QStringLiteral("the copy of the last update"));
    EXPECT_EQ(contentsOf(*db).rows, before.rows);
    EXPECT_TRUE(db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'mydata_document_trace_unsent'")).isEmpty())
        << "no step ran";

    // The lock the copy took is gone: with room again, this connection and another write at once.
    disk.release();
    EXPECT_GE(db->execute(QStringLiteral("UPDATE item SET price = price + 1 WHERE code = 'C000001'")), 0);
    auto other = DatabaseConnection::openSeparate(path);
    EXPECT_GE(other->execute(QStringLiteral("UPDATE item SET price = price + 1 WHERE code = 'C000002'")), 0);
    other.reset();
    ASSERT_TRUE(Schema::apply(*db, &error, &report)) << error.detail().toStdString();
    EXPECT_TRUE(report.upgraded);
    EXPECT_EQ(backupsIn(folder), QStringList{QFileInfo(report.backupFile).fileName()});
}

// Upgrades in one second (starts retried quickly): the later copy is numbered above every copy of that
// second, also when the first one is already gone (only the newest is kept), so the newest stays newest.
TEST(SchemaBackupNameTest, ALaterCopyInTheSameSecondIsNumberedAboveEveryCopyOfIt)
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("tameio.sqlite"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("backups")));
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // The second copy of this second is kept; the first one went.
        const QString kept = dir.filePath(QStringLiteral("backups/tameio-%1-2.sqlite.zst").arg(stamp));
        QFile(kept).open(QIODevice::WriteOnly);
        const QString next = Schema::backupFileFor(database);
        QFile::remove(kept);
        if (!next.contains(stamp))
            continue; // the second ended in between
        EXPECT_TRUE(next.endsWith(QStringLiteral("tameio-%1-3.sqlite.zst").arg(stamp))) << next.toStdString();
        return;
    }
    FAIL() << "no two reads of the clock in one second";
}
