#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"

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
