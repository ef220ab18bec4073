#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QThread>

#include <gtest/gtest.h>

// A worker's connection is gone by the time the worker reports itself finished: nothing of it is left for
// the thread's own clean-up, which may run while the program is already ending.
TEST(DatabaseConnectionTest, AWorkerClosesItsConnectionBeforeItFinishes)
{
    TempDatabase db;
    const QStringList before = QSqlDatabase::connectionNames();
    QStringList during;
    QThread* worker = QThread::create([&during] {
        DatabaseConnection::forCurrentThread().query(QStringLiteral("SELECT 1"));
        during = QSqlDatabase::connectionNames();
        DatabaseConnection::closeForCurrentThread();
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;

    EXPECT_EQ(during.size(), before.size() + 1);
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

// A commit the screen has shown as done survives a power cut: every kind of connection (the thread's, a
// worker's, one of its own, one reopened on a new file) syncs each commit to the disk, in WAL.
TEST(DatabaseConnectionTest, EveryConnectionIsDurableAtCommit)
{
    TempDatabase db;
    const auto settingsOf = [](DatabaseConnection& c) {
        Error e;
        const Rows sync = c.query(QStringLiteral("PRAGMA synchronous"), {}, &e);
        const Rows journal = c.query(QStringLiteral("PRAGMA journal_mode"), {}, &e);
        EXPECT_FALSE(e) << e.errorMessage().toStdString();
        // 2 is FULL (0 OFF, 1 NORMAL, 3 EXTRA).
        return std::pair(sync.isEmpty() ? -1 : sync.first().first().toInt(),
                         journal.isEmpty() ? QString() : journal.first().first().toString());
    };
    const std::pair<int, QString> durable(2, QStringLiteral("wal"));
    EXPECT_EQ(settingsOf(DatabaseConnection::forCurrentThread()), durable) << "the thread's";

    std::pair<int, QString> ofWorker;
    QThread* worker = QThread::create([&] {
        ofWorker = settingsOf(DatabaseConnection::forCurrentThread());
        DatabaseConnection::closeForCurrentThread();
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_EQ(ofWorker, durable) << "a worker's";

    EXPECT_EQ(settingsOf(*DatabaseConnection::openSeparate(db.path())), durable) << "one of its own";

    const QString other = db.dir() + QStringLiteral("/other.sqlite");
    ASSERT_TRUE(QFile::copy(db.path(), other));
    DatabaseConnection::setDatabaseFile(other);
    EXPECT_EQ(settingsOf(DatabaseConnection::forCurrentThread()), durable) << "one reopened on another file";
    DatabaseConnection::setDatabaseFile(db.path());
}

// A large transaction (an upgrade, a packet) grows the write-ahead log. Once it is checkpointed the next
// write cuts the file back under its bound, whichever connection wrote the large one, and the start's
// checkpoint empties it: five sessions do not leave a log the size of their largest write.
TEST(DatabaseConnectionTest, TheWriteAheadLogGoesBackUnderItsBound)
{
    TempDatabase db;
    const QString wal = db.path() + QStringLiteral("-wal");
    const auto walSize = [&] { return QFileInfo(wal).exists() ? QFileInfo(wal).size() : 0; };
    DatabaseConnection& own = DatabaseConnection::forCurrentThread();
    ASSERT_GE(own.execute(QStringLiteral("CREATE TABLE bulk (b BLOB)")), 0);
    const int megabytes = int(DatabaseConnection::WalSizeLimit / (1024 * 1024)) + 16;
    bool written = false;
    QThread* worker = QThread::create([&] {
        DatabaseConnection& w = DatabaseConnection::forCurrentThread();
        written = w.inTransaction([&](Error* e) {
            for (int i = 0; i < megabytes; ++i) {
                if (w.execute(QStringLiteral("INSERT INTO bulk VALUES (zeroblob(1048576))"), {}, e) < 0)
                    return false;
            }
            return true;
        });
        DatabaseConnection::closeForCurrentThread();
    });
    worker->start();
    ASSERT_TRUE(worker->wait(120000));
    delete worker;
    ASSERT_TRUE(written);
    EXPECT_GT(walSize(), DatabaseConnection::WalSizeLimit) << "the large write went through the log";

    ASSERT_GE(own.execute(QStringLiteral("DELETE FROM bulk")), 0);
    ASSERT_GE(own.execute(QStringLiteral("INSERT INTO bulk VALUES (x'01')")), 0);
    EXPECT_LE(walSize(), DatabaseConnection::WalSizeLimit);

    EXPECT_TRUE(own.checkpointTruncate());
    EXPECT_EQ(walSize(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM bulk")), 1);
}

// Reads come back in the forms the rest of the code compares: integers as qlonglong, reals as double, text
// (Greek too) as QString, blobs as bytes, NULL as an invalid value; every bound form reaches SQLite as the
// same value; a wrong statement or a wrong number of values is an error and the connection reads on.
TEST(DatabaseConnectionTest, ReadsGiveEachStoredFormBack)
{
    TempDatabase db;
    DatabaseConnection& c = DatabaseConnection::forCurrentThread();
    ASSERT_GE(c.execute(QStringLiteral("CREATE TABLE forms (i INTEGER, r REAL, t TEXT, b BLOB, n TEXT, d TEXT)")), 0);
    const QDateTime when(QDate(2026, 6, 15), QTime(10, 23, 45, 120));
    ASSERT_GE(c.execute(QStringLiteral("INSERT INTO forms VALUES (?, ?, ?, ?, ?, ?)"),
                        {qint64(1) << 40, 2.5, QStringLiteral("Κούπα 'x'"), QByteArray("\0\1\2", 3), QVariant(), when}),
              0);

    Error e;
    const Rows rows = c.query(QStringLiteral("SELECT * FROM forms"), {}, &e);
    ASSERT_FALSE(e) << e.detail().toStdString();
    ASSERT_EQ(rows.size(), 1);
    const Row& row = rows.first();
    EXPECT_EQ(row.keys(), (QStringList{"b", "d", "i", "n", "r", "t"}));
    EXPECT_EQ(row["i"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(row["i"].toLongLong(), qint64(1) << 40);
    EXPECT_EQ(row["r"].typeId(), QMetaType::Double);
    EXPECT_EQ(row["r"].toDouble(), 2.5);
    EXPECT_EQ(row["t"].typeId(), QMetaType::QString);
    EXPECT_EQ(row["t"].toString(), QStringLiteral("Κούπα 'x'"));
    EXPECT_EQ(row["b"].typeId(), QMetaType::QByteArray);
    EXPECT_EQ(row["b"].toByteArray(), QByteArray("\0\1\2", 3));
    EXPECT_FALSE(row["n"].isValid());
    EXPECT_EQ(row["d"].toString(), QStringLiteral("2026-06-15 10:23:45.120"));

    // Each bound form finds the row it was stored as.
    const struct {
        const char* where;
        QVariant value;
    } binds[] = {
        {"i = ?", qint64(1) << 40},     {"r = ?", 2.5},   {"r = ?", 2.5f},
        {"t = ?", QStringLiteral("Κούπα 'x'")}, {"b = ?", QByteArray("\0\1\2", 3)},
        {"d = ?", when},                {"n IS ?", QVariant()}, {"i > ?", true},
        {"i > ?", int(7)},              {"i > ?", uint(7)},
    };
    for (const auto& b : binds) {
        const Rows found = c.query(QStringLiteral("SELECT count(*) AS n FROM forms WHERE ") + QLatin1String(b.where),
                                   {b.value}, &e);
        ASSERT_FALSE(e) << b.where;
        EXPECT_EQ(found.first()["n"].toInt(), 1) << b.where << " " << b.value.typeName();
    }

    // Read straight off the statement: the values in column order, the same forms.
    QList<QVariantList> streamed;
    EXPECT_TRUE(c.forEachRow(QStringLiteral("SELECT t, i, n FROM forms WHERE r > ?"), {1.0},
                             [&](const QVariantList& values) { streamed.append(values); }));
    ASSERT_EQ(streamed.size(), 1);
    EXPECT_EQ(streamed.first(), (QVariantList{QStringLiteral("Κούπα 'x'"), qlonglong(1) << 40, QVariant()}));
    Error streamError;
    EXPECT_FALSE(c.forEachRow(QStringLiteral("SELECT * FROM no_such_table"), {}, [](const QVariantList&) {}, &streamError));
    EXPECT_TRUE(streamError);

    Error missing;
    EXPECT_TRUE(c.query(QStringLiteral("SELECT * FROM no_such_table"), {}, &missing).isEmpty());
    EXPECT_TRUE(missing.detail().contains(QStringLiteral("no_such_table"))) << missing.detail().toStdString();
    Error count;
    EXPECT_TRUE(c.query(QStringLiteral("SELECT * FROM forms WHERE i = ? AND r = ?"), {1}, &count).isEmpty());
    EXPECT_TRUE(count) << "one value for two places";
    EXPECT_EQ(c.query(QStringLiteral("SELECT * FROM forms WHERE i = ? AND r = ?"), {qint64(1) << 40, 2.5}).size(), 1);
}

// A read kept prepared follows its table: a column added later appears in `SELECT *`, and a kept read holds
// no snapshot open, so it sees another connection's commit and never keeps the log from being emptied.
TEST(DatabaseConnectionTest, AKeptReadFollowsTheTableAndHoldsNothingOpen)
{
    TempDatabase db;
    DatabaseConnection& c = DatabaseConnection::forCurrentThread();
    ASSERT_GE(c.execute(QStringLiteral("CREATE TABLE kept (a INTEGER)")), 0);
    ASSERT_GE(c.execute(QStringLiteral("INSERT INTO kept VALUES (1)")), 0);
    const QString all = QStringLiteral("SELECT * FROM kept ORDER BY a");
    ASSERT_EQ(c.query(all).first().keys(), QStringList{"a"});

    auto other = DatabaseConnection::openSeparate(db.path());
    ASSERT_GE(other->execute(QStringLiteral("ALTER TABLE kept ADD COLUMN b TEXT DEFAULT 'x'")), 0);
    ASSERT_GE(other->execute(QStringLiteral("INSERT INTO kept VALUES (2, 'y')")), 0);
    const Rows after = c.query(all);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.first().keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(after.last()["b"].toString(), QStringLiteral("y"));

    EXPECT_TRUE(other->checkpointTruncate());
    EXPECT_EQ(QFileInfo(db.path() + QStringLiteral("-wal")).size(), 0) << "no read of the kept statement left open";
}

// A row handler that reads again: the same text (which must not start the outer read over), another text,
// another text after the kept statements were cleared (a changed table) and past the number kept. The
// outer read goes on where it was, each inner read answers whole, and a read can stop early.
TEST(DatabaseConnectionTest, AReadInsideAReadLeavesTheOuterOneWhereItWas)
{
    TempDatabase db;
    DatabaseConnection& c = DatabaseConnection::forCurrentThread();
    ASSERT_GE(c.execute(QStringLiteral("CREATE TABLE nest (a INTEGER)")), 0);
    ASSERT_GE(c.execute(QStringLiteral("INSERT INTO nest VALUES (1), (2), (3)")), 0);
    const QString all = QStringLiteral("SELECT a FROM nest ORDER BY a");
    const QString upTo = QStringLiteral("SELECT count(*) AS n FROM nest WHERE a <= ?");
    const auto count = [&](qlonglong a) { return c.query(upTo, {a}).value(0).value(QStringLiteral("n")).toLongLong(); };
    const struct {
        const char* name;
        std::function<bool(qlonglong)> inner; // whether the inner read answered right
    } cases[] = {
        {"the same text", [&](qlonglong) { return c.query(all).size() == 3; }},
        {"another text", [&](qlonglong a) { return count(a) == a; }},
        {"another text after the kept ones were cleared",
         [&](qlonglong a) {
             c.forgetTableColumns();
             return count(a) == a;
         }},
        {"more texts than are kept",
         [&](qlonglong a) {
             for (int n = 0; n < 450; ++n) {
                 if (c.query(QStringLiteral("SELECT ? + %1 AS v").arg(n), {a}).value(0).value(QStringLiteral("v")).toLongLong() != a + n)
                     return false;
             }
             return count(a) == a;
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.forgetTableColumns();
        c.query(all); // kept prepared before the outer read begins
        QList<qlonglong> outer;
        int innerWrong = 0;
        Error e;
        const bool ok = c.forEachRow(
            all, {},
            [&](const QVariantList& v) {
                outer << v.value(0).toLongLong();
                // A read started over would run for ever: a few rows past the table's are enough to tell.
                if (outer.size() <= 6 && !k.inner(v.value(0).toLongLong()))
                    ++innerWrong;
            },
            &e);
        EXPECT_TRUE(ok) << e.detail().toStdString();
        EXPECT_EQ(outer, (QList<qlonglong>{1, 2, 3}));
        EXPECT_EQ(innerWrong, 0);
        EXPECT_EQ(c.query(all).size(), 3) << "the kept statement reads whole afterwards";
    }

    QList<qlonglong> firstTwo;
    EXPECT_TRUE(c.forEachRowWhile(all, {}, [&](const QVariantList& v) {
        firstTwo << v.value(0).toLongLong();
        return firstTwo.size() < 2;
    }));
    EXPECT_EQ(firstTwo, (QList<qlonglong>{1, 2}));
    EXPECT_EQ(c.query(all).size(), 3) << "a read stopped early holds nothing";
}

// Reads and the application's functions go to the driver's SQLite handle: the driver must use the SQLite
// this program is linked with. It does here; a library that reaches no SQLite, or another copy, is refused.
TEST(DatabaseConnectionTest, TheDriversSqliteIsTheLinkedOneAndAnyOtherIsRefused)
{
    TempDatabase db;
    DatabaseConnection& c = DatabaseConnection::forCurrentThread();
    ASSERT_EQ(c.query(QStringLiteral("SELECT 1 AS one")).size(), 1);
    ASSERT_NE(c.sqliteHandle(), nullptr);
    QString why;
    EXPECT_TRUE(DatabaseConnection::driverUsesLinkedSqlite(*reinterpret_cast<void* const*>(c.database().driver()), &why))
        << why.toStdString();
    // Qt's core library links no SQLite: a driver living there would bring a copy of its own.
    EXPECT_FALSE(DatabaseConnection::driverUsesLinkedSqlite(reinterpret_cast<const void*>(&qVersion), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("SQLite"))) << why.toStdString();
    EXPECT_FALSE(DatabaseConnection::driverUsesLinkedSqlite(nullptr, &why));
}
