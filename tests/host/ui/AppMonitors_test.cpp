/*
 * Drives the idle and foreground monitors by direct calls and sent key events, and counts the
 * notifications they post, so no test waits for real time to pass. The idle limit comes from the
 * settings bundle, which outlives a monitor, so a test that depends on the key also removes it.
 */
#include "UiTestSupport.h"

#include "app/AppNotifications.h"
#include "app/ForegroundMonitor.h"
#include "app/IdleTimeMonitor.h"
#include "core/SettingsBundle.h"

#include <QKeyEvent>

namespace {

// Counts from its construction on, so a test creates it before the monitor call whose notification
// it expects.
struct Counter : QObject {
    int count = 0;
    explicit Counter(const QString& name)
    {
        NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification&) { ++count; });
    }
};

using MonitorTest = UiTest;

TEST_F(MonitorTest, IdleNotificationIsPostedOncePerIdlePeriod)
{
    // With no stored value the default applies: 5 minutes, or 300000 ms.
    SettingsBundle::removeSettingsValueForKey(IdleTimeMonitor::IdleTimeMinutesKey);
    EXPECT_EQ(IdleTimeMonitor::idleTimeMinutes(), 5);
    Counter idle(USER_IDLE_TIME_NOTIF);
    IdleTimeMonitor monitor;
    EXPECT_EQ(monitor.idleIntervalMs(), 5 * 60 * 1000);
    monitor.start();
    EXPECT_TRUE(monitor.isCounting());

    monitor.idleTimeReached();
    EXPECT_EQ(idle.count, 1);
    EXPECT_FALSE(monitor.isCounting()); // nobody touched the till since: no second notification

    // The key goes to the window, not to the monitor, which has to notice it by itself and count
    // again.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QCoreApplication::sendEvent(window.get(), &key);
    EXPECT_TRUE(monitor.isCounting());

    // After stop() the same key must not restart the count, as it does after an idle period.
    monitor.stop();
    QCoreApplication::sendEvent(window.get(), &key);
    EXPECT_FALSE(monitor.isCounting());
}

TEST_F(MonitorTest, IdleLimitComesFromTheSettings)
{
    SettingsBundle::writeToSettingsValueForKey(2, IdleTimeMonitor::IdleTimeMinutesKey);
    EXPECT_EQ(IdleTimeMonitor(nullptr).idleIntervalMs(), 2 * 60 * 1000);
    // Zero switches the monitor off: start() leaves it not counting.
    SettingsBundle::writeToSettingsValueForKey(0, IdleTimeMonitor::IdleTimeMinutesKey);
    IdleTimeMonitor off;
    off.start();
    EXPECT_FALSE(off.isCounting());
    // Text that is no number gives the default, not 0, which would switch the monitor off.
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("ten"), IdleTimeMonitor::IdleTimeMinutesKey);
    EXPECT_EQ(IdleTimeMonitor::idleTimeMinutes(), IdleTimeMonitor::kDefaultIdleMinutes);
    SettingsBundle::removeSettingsValueForKey(IdleTimeMonitor::IdleTimeMinutesKey);
}

TEST_F(MonitorTest, ForegroundIsPostedOnlyOnReturn)
{
    Counter foreground(APP_WILL_ENTER_FOREGROUND_NOTIF);
    ForegroundMonitor monitor;
    monitor.applicationStateChanged(Qt::ApplicationActive); // first activation
    EXPECT_EQ(foreground.count, 0);
    // Leaving the foreground posts nothing. The next Active posts once, and a repeated Active with
    // no leaving in between adds nothing.
    monitor.applicationStateChanged(Qt::ApplicationInactive);
    monitor.applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(foreground.count, 0);
    monitor.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(foreground.count, 1);
    monitor.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(foreground.count, 1);
}

} // namespace
