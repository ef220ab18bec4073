/*
 * Checks delivery through the one shared notification center. A post on the observer's thread runs
 * the handler before it returns, while a post from another thread is queued until the observer's
 * event loop runs. Handlers here capture local variables by reference, so each test removes its
 * observers or lets them be destroyed before those locals go away. Registrations left behind would
 * also spoil the counts of later tests.
 */
#include "core/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {
const QString kName = QStringLiteral("CoreTestNotification");
const QString kOther = QStringLiteral("CoreTestOtherNotification");
}

TEST(NotificationCenter, deliversAtOnceOnTheSameThreadWithObjectAndInfo)
{
    QObject observer;
    QList<Notification> received;
    NotificationCenter::defaultCenter().addObserver(&observer, kName, [&](const Notification& n) { received.append(n); });

    NotificationCenter::defaultCenter().postNotificationName(kName, 42, {{QStringLiteral("k"), QStringLiteral("v")}});
    // Posted under a name the observer did not ask for, so the list must still hold one entry.
    NotificationCenter::defaultCenter().postNotificationName(kOther, 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().name, kName);
    EXPECT_EQ(received.first().object.toInt(), 42);
    EXPECT_EQ(received.first().userInfo.value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(NotificationCenter, destroyedObserversAreNeverCalled)
{
    int calls = 0;
    {
        // The inner block destroys the observer without a call to removeObserver; destruction
        // alone has to drop the registration.
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer, kName, [&](const Notification&) { ++calls; });
        EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(kName), 1);
    }
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(kName), 0);
    NotificationCenter::defaultCenter().postNotificationName(kName);
    // The counter outlives the observer so that a stray call could still be seen.
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, removingOneNameKeepsTheOthers)
{
    QObject observer;
    int first = 0, second = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, kName, [&](const Notification&) { ++first; });
    NotificationCenter::defaultCenter().addObserver(&observer, kOther, [&](const Notification&) { ++second; });
    // Given a name, removeObserver drops only that registration; without one, as at the end of the
    // test, it clears the rest.
    NotificationCenter::defaultCenter().removeObserver(&observer, kName);
    NotificationCenter::defaultCenter().postNotificationName(kName);
    NotificationCenter::defaultCenter().postNotificationName(kOther);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(NotificationCenter, postedFromAnotherThreadArrivesOnTheObserversThread)
{
    QObject observer;
    QThread* deliveredOn = nullptr;
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, kName, [&](const Notification& n) {
        // Notes the thread that runs the handler, to be compared with the test's own thread below.
        deliveredOn = QThread::currentThread();
        calls += n.object.toInt();
    });

    std::thread poster([] { NotificationCenter::defaultCenter().postNotificationName(kName, 1); });
    poster.join();
    EXPECT_EQ(calls, 0); // queued, not run on the poster's thread
    // Runs the event loop until the queued call arrives or the wait times out. Without it the
    // handler would have no chance to run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(NotificationCenter, observerDestroyedBeforeAQueuedDeliveryIsNotCalled)
{
    // Held by pointer so that it can be destroyed at a chosen moment, between the post and the
    // delivery.
    auto observer = std::make_unique<QObject>();
    bool called = false;
    NotificationCenter::defaultCenter().addObserver(observer.get(), kName, [&](const Notification&) { called = true; });

    std::thread poster([] { NotificationCenter::defaultCenter().postNotificationName(kName); });
    poster.join();
    observer.reset();
    // Gives the queued call its chance to run. Without these two lines the flag would stay false
    // whatever the center did.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(NotificationCenter, handlersMayPostAndObserveWhileBeingCalled)
{
    QObject observer;
    QObject late;
    int lateCalls = 0;
    int otherCalls = 0;
    NotificationCenter::defaultCenter().addObserver(&observer, kOther, [&](const Notification&) { ++otherCalls; });
    NotificationCenter::defaultCenter().addObserver(&observer, kName, [&](const Notification&) {
        NotificationCenter::defaultCenter().postNotificationName(kOther);
        // Adds an observer for the very name being delivered, so the center must cope with its
        // list changing during the post.
        NotificationCenter::defaultCenter().addObserver(&late, kName, [&](const Notification&) { ++lateCalls; });
    });
    NotificationCenter::defaultCenter().postNotificationName(kName);
    EXPECT_EQ(otherCalls, 1);
    // Removed before the second post, or its handler would register the late observer a second
    // time.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    NotificationCenter::defaultCenter().postNotificationName(kName);
    // One call in total after two posts: the late handler missed the post during which it was
    // added and received the next one.
    EXPECT_EQ(lateCalls, 1);
    NotificationCenter::defaultCenter().removeObserver(&late);
}
