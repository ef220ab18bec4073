/*
 * Queues small recording lambdas in DownloadManager and compares the order they ran in with the
 * order they were added. The fixture cuts the global pool to one thread, and a semaphore holds
 * that thread, so a test decides what still waits and what already runs when a second operation of
 * the same name arrives.
 */
#include "SyncTestEnvironment.h"

#include "sync/DownloadManager.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// One pool thread, so that operations added while a blocker runs are still waiting.
class DownloadManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_threads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
    void TearDown() override
    {
        // A test that stops early may leave an operation blocked on this semaphore; without spare
        // permits the wait below would never return.
        release.release(100);
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void blockPool()
    {
        DownloadManager::addDownloadOperationWithOperationName([this] {
            started.release();
            release.acquire();
        }, QStringLiteral("blocker"));
        // Returning before the blocker runs would leave the thread free to start operations that
        // the test needs waiting.
        started.acquire();
    }
    void record(const QString& what)
    {
        QMutexLocker lock(&mutex);
        ran << what;
    }

    SyncTestEnvironment env;
    QSemaphore started;
    QSemaphore release;
    QMutex mutex;
    QStringList ran;

private:
    int m_threads = 0;
};

} // namespace

TEST_F(DownloadManagerTest, AWaitingOperationIsReplacedByANewerOneOfTheSameName)
{
    blockPool();
    DownloadManager::addDownloadOperationWithOperationName([this] { record("refresh 1"); }, "Refresh_Pt_Sales_Customer");
    DownloadManager::addDownloadOperationWithOperationName([this] { record("other"); }, "Other");
    DownloadManager::addDownloadOperationWithOperationName([this] { record("refresh 2"); }, "Refresh_Pt_Sales_Customer");
    DownloadManager::addDownloadOperationWithOperationName([this] { record("unnamed"); });
    DownloadManager::addDownloadOperationWithOperationName([this] { record("unnamed"); });
    release.release();
    QThreadPool::globalInstance()->waitForDone();

    // The newest work runs once, in the place the first one took.
    EXPECT_EQ(ran, (QStringList{"refresh 2", "other", "unnamed", "unnamed"}));
}

TEST_F(DownloadManagerTest, ARunningOperationIsNotReplacedTheNewerOneRunsAfterIt)
{
    // The lambda captures these locals by reference, so the pool must drain before the test
    // returns. That wait also makes it sound to read ranOn without a lock.
    QSemaphore firstStarted;
    QThread* mainThread = QThread::currentThread();
    QThread* ranOn = nullptr;
    DownloadManager::addDownloadOperationWithOperationName([&] {
        ranOn = QThread::currentThread();
        firstStarted.release();
        release.acquire();
        record("first");
    }, "Load");
    firstStarted.acquire();
    DownloadManager::addDownloadOperationWithOperationName([this] { record("second"); }, "Load");
    release.release();
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_EQ(ran, (QStringList{"first", "second"}));
    EXPECT_NE(ranOn, mainThread);
}
