#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"

#include <QFile>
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
