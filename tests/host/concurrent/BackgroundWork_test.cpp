#include "support/CoreTestApplication.h"

#include "concurrent/BackgroundWork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

class BackgroundWorkTest : public ::testing::Test {
protected:
    void SetUp() override { CoreTestApplication::ensure(); }
    void TearDown() override
    {
        release.release(100);
        EXPECT_TRUE(BackgroundWork::waitForAll(10000));
        QCoreApplication::processEvents();
    }
    // Lets what is on its way to this thread arrive: a task posts its answer before it ends.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QSemaphore started;
    QSemaphore release;
};

} // namespace

TEST_F(BackgroundWorkTest, RunsOnAPoolThreadAndDeliversStepsThenTheAnswerOnTheContextsThread)
{
    QObject context;
    QThread* worker = nullptr;
    QStringList seen;
    QList<QThread*> deliveredOn;
    BackgroundWork::run(
        &context,
        [&worker] {
            worker = QThread::currentThread();
            return QStringLiteral("answer");
        },
        [&](BackgroundResult<QString> answer) {
            ASSERT_TRUE(answer.isAnswered());
            seen << answer.value();
            deliveredOn << QThread::currentThread();
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 60000));
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(deliveredOn, QList<QThread*>{QThread::currentThread()});

    // Steps arrive in their order, before the answer; work without an answer is delivered too.
    QStringList order;
    bool ended = false;
    BackgroundWork::run(
        &context,
        [&order](const BackgroundTask& task) {
            for (int i = 1; i <= 3; ++i)
                task.post([i, &order] { order << QString::number(i); });
        },
        [&](const BackgroundResult<void>& r) { ended = r.isAnswered(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    EXPECT_EQ(order, (QStringList{"1", "2", "3"}));
}

TEST_F(BackgroundWorkTest, DeliversNothingOnceTheContextIsGone)
{
    // Gone while the work runs, and gone with the answer already on its way.
    for (const bool whileRunning : {true, false}) {
        SCOPED_TRACE(whileRunning ? "while running" : "answer on its way");
        auto* context = new QObject;
        bool delivered = false;
        const BackgroundTask task = BackgroundWork::run(
            context,
            [this, whileRunning](const BackgroundTask& t) {
                if (whileRunning) {
                    started.release();
                    release.acquire();
                }
                t.post([] {});
                return 1;
            },
            [&delivered](const BackgroundResult<int>&) { delivered = true; });
        if (whileRunning) {
            started.acquire();
            delete context;
            release.release();
            ASSERT_TRUE(task.wait(60000));
        } else {
            ASSERT_TRUE(task.wait(60000));
            delete context;
        }
        settle();
        EXPECT_FALSE(delivered);
        EXPECT_TRUE(task.isFinished());
    }
}

TEST_F(BackgroundWorkTest, TheQuitCancelsOutstandingWorkAndTheWaitIsBounded)
{
    // One pool thread: the second task is still queued when the application quits.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QObject context;
    bool stoppedEarly = false;
    bool queuedRan = false;
    BackgroundWork::run(
        &context,
        [this, &stoppedEarly](const BackgroundTask& task) {
            started.release();
            QElapsedTimer clock;
            clock.start();
            // Work of a minute, in small steps.
            while (clock.elapsed() < 60000) {
                if (task.isCancelled()) {
                    stoppedEarly = true;
                    return;
                }
                QThread::msleep(5);
            }
        },
        [](const BackgroundResult<void>&) {});
    // Never begun, it still answers: that it was cancelled.
    QString queuedAnswer;
    BackgroundWork::run(&context, [&queuedRan] { queuedRan = true; }, [&queuedAnswer](const BackgroundResult<void>& r) {
        queuedAnswer = r.isCancelled() ? QStringLiteral("cancelled") : QStringLiteral("other");
    });
    started.acquire();
    EXPECT_EQ(BackgroundWork::outstanding(), 2);

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // The running work saw the cancel and stopped long before its minute (stoppedEarly, below).
    EXPECT_TRUE(BackgroundWork::waitForAll(15000));
    settle();
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    EXPECT_TRUE(stoppedEarly);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(queuedAnswer, QStringLiteral("cancelled"));
    EXPECT_EQ(BackgroundWork::outstanding(), 0);

    // The owner's own cancel, and the bounded wait that says when it was not enough.
    const BackgroundTask stuck = BackgroundWork::run([this] {
        started.release();
        release.acquire();
    });
    started.acquire();
    stuck.cancel();
    EXPECT_TRUE(stuck.isCancelled());
    // The work holds until released: the wait comes back, saying so, while it still runs.
    EXPECT_FALSE(BackgroundWork::waitForAll(200));
    EXPECT_FALSE(stuck.isFinished());
    release.release();
    EXPECT_TRUE(stuck.wait(60000));
}

// Work that throws still answers, with its failure in the user's words (what it threw goes to the log);
// work cancelled while it ran answers "cancelled" whatever it returned; a delivery that throws goes no
// further than itself.
TEST_F(BackgroundWorkTest, WorkThatThrowsOrIsCancelledStillAnswersWithThatState)
{
    QObject context;
    QStringList delivered;
    const auto tell = [&delivered](const QString& name) {
        return [&delivered, name](const auto& r) {
            delivered << name + QLatin1Char(' ')
                    + (r.isAnswered() ? QStringLiteral("answered") : r.isFailed() ? QStringLiteral("failed") : QStringLiteral("cancelled"))
                    + (r.isFailed() ? QLatin1Char(' ') + r.error().messageTranslationKey() + QLatin1Char('/') + r.error().detail() : QString());
        };
    };
    BackgroundWork::run(&context, []() -> int { throw std::runtime_error("disk gone"); }, tell("int"));
    BackgroundWork::run(&context, [] { throw 42; }, tell("void"));
    BackgroundWork::run(&context, [](const BackgroundTask& task) {
        task.cancel();
        return 7;
    }, tell("cancelled"));
    BackgroundWork::run(&context, [] { return 1; }, [](const BackgroundResult<int>&) { throw std::logic_error("screen gone"); });
    BackgroundWork::run(&context, [] { return 2; }, tell("after"));
    // A test's fault for a context of a class: the next work for it throws, once.
    BackgroundWork::failNextWorkFor("QObject");
    BackgroundWork::run(&context, [] { return 3; }, tell("injected"));
    BackgroundWork::run(&context, [] { return 4; }, tell("next"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 6; }, 60000)) << delivered.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(BackgroundWork::waitForAll(60000));
    settle();
    delivered.sort();
    EXPECT_EQ(delivered, (QStringList{
                             "after answered",
                             "cancelled cancelled",
                             "injected failed alertMessageBackgroundWorkFailed/a fault a test asked for",
                             "int failed alertMessageBackgroundWorkFailed/disk gone",
                             "next answered",
                             "void failed alertMessageBackgroundWorkFailed/an exception",
                         }));
    EXPECT_EQ(BackgroundWork::outstanding(), 0);
    EXPECT_NE(Error::errorWithTranslationKey(QStringLiteral("alertMessageBackgroundWorkFailed")).errorMessage(),
              QStringLiteral("alertMessageBackgroundWorkFailed"))
        << "a text in the user's language";
}

TEST_F(BackgroundWorkTest, TrackedWorkElsewhereIsCancelledAndWaitedForLikePoolWork)
{
    QObject context;
    const BackgroundTask task = BackgroundWork::track(&context);
    int cancelled = 0;
    task.onCancel([&cancelled] { ++cancelled; });
    EXPECT_EQ(BackgroundWork::outstanding(), 1);
    BackgroundWork::cancelAll();
    EXPECT_EQ(cancelled, 1);
    task.onCancel([&cancelled] { ++cancelled; });
    EXPECT_EQ(cancelled, 2);
    // What the work says after its cancellation (that it stopped) still reaches a living context.
    bool posted = false;
    task.post([&posted] { posted = true; });
    settle();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(BackgroundWork::waitForAll(10));
    task.finish();
    EXPECT_TRUE(BackgroundWork::waitForAll(10));

    // One let go of without an end is not waited for.
    { BackgroundWork::track(&context); }
    EXPECT_EQ(BackgroundWork::outstanding(), 0);
}

// Work kept to the quit's end (an answer on its way that its receiver writes to the disk) is left alone by the
// quit's general cancel and by its wait for the work it cancelled; its last step gives it the rest of the
// budget, then cancels it, and returns only once what the work does on its end has been done.
TEST_F(BackgroundWorkTest, WorkKeptToTheQuitsEndOutlivesItsCancelAndEndsAtItsLastStep)
{
    QObject context;
    const BackgroundTask ordinary = BackgroundWork::track(&context);
    const BackgroundTask owned = BackgroundWork::trackEndedByOwner(&context);
    const BackgroundTask endsByItself = BackgroundWork::trackKeptToQuitEnd(&context);
    const BackgroundTask endsWhenCancelled = BackgroundWork::trackKeptToQuitEnd(&context);
    QList<int> cancelled(4, 0);
    const BackgroundTask tasks[] = {ordinary, owned, endsByItself, endsWhenCancelled};
    for (int i = 0; i < 4; ++i)
        tasks[i].onCancel([&cancelled, i] { ++cancelled[i]; });

    BackgroundWork::cancelAll();
    EXPECT_EQ(cancelled, (QList<int>{1, 0, 0, 0})) << "only the ordinary work is cancelled by the quit";
    ordinary.finish();
    owned.finish();
    EXPECT_TRUE(BackgroundWork::waitForAllButKept(10)) << "the kept work is not waited for with the rest";
    EXPECT_FALSE(BackgroundWork::waitForAll(10));

    // Its receiver's thread: ends one by itself, and the other only once it is told, writing first.
    std::atomic<bool> written{false};
    QThread receiver;
    receiver.start();
    QObject onReceiver;
    onReceiver.moveToThread(&receiver);
    endsWhenCancelled.onCancel([&] {
        QMetaObject::invokeMethod(&onReceiver, [&] {
            written = true;
            endsWhenCancelled.finish();
        });
    });
    QMetaObject::invokeMethod(&onReceiver, [&] { endsByItself.finish(); });
    ASSERT_TRUE(endsByItself.wait(10000));
    EXPECT_TRUE(BackgroundWork::endKeptWork(QDeadlineTimer(0), 10000));
    EXPECT_TRUE(written) << "its end was done before the last step returned";
    EXPECT_EQ(cancelled, (QList<int>{1, 0, 0, 1})) << "what ended by itself is not cancelled";

    // One that does not end when told: the last step says so within its bound.
    const BackgroundTask stuck = BackgroundWork::trackKeptToQuitEnd(&context);
    EXPECT_FALSE(BackgroundWork::endKeptWork(QDeadlineTimer(0), 10));
    EXPECT_TRUE(stuck.isCancelled());
    stuck.finish();
    receiver.quit();
    receiver.wait();
}
