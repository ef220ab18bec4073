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
