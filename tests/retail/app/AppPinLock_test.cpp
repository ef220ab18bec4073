// The PIN lock of the running application: the application object starts as main() starts it (data
// folder, demo packet, settings, window, idle and foreground watchers), with nothing switched on by hand.

#include "support/GuiTestApplication.h"

#include "app/AppDelegate.h"
#include "app/AppNotifications.h"
#include "app/GlobalsDelegateObject.h"
#include "app/IdleTimeMonitor.h"
#include "app/PinSecurityViewController.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/Attendance.h"
#include "retail/shell/ui/RetailModule.h"
#include "ui/TopContainerViewController.h"

#include <QTemporaryDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns the first visible container whose content is a PIN screen. Null means that no lock is
// open, which the tests below check as a result of its own.
PinSecurityViewController* visiblePinScreen()
{
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers()) {
        if (auto* pin = qobject_cast<PinSecurityViewController*>(c->containerXLNViewController()))
            return pin;
    }
    return nullptr;
}

struct PinLockCase {
    const char* name;
    QVariant storedSetting; // invalid: a fresh device without the key
    // Expected both of the setting after the start and of the screen after idle time.
    bool locks;
};

class AppPinLock : public ::testing::TestWithParam<PinLockCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir.isValid());
        // Set before the settings are first written or the application object is made, so each
        // test works on an empty folder and the case without a stored key is really one.
        qputenv("TAMEIO_DATA_DIR", dataDir.path().toUtf8());
        GuiTestApplication::ensure();
        registerRetailModule();
    }
    void TearDown() override
    {
        // The attendance is held behind static calls and would outlive the fixture, so it is taken
        // away while the application object still exists.
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        app.reset();
        // Events still queued once the application object is gone run before the record cache and
        // the database file are reset under them.
        GuiTestApplication::processEvents();
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::setDatabaseFile(QString());
    }

    QTemporaryDir dataDir;
    // Declared after the folder and so destroyed before it: the application never outlives its
    // files.
    std::unique_ptr<AppDelegate> app;
};

TEST_P(AppPinLock, IdleTimeLocksTheDemoCashierOnlyWhenTheDeviceSettingIsOn)
{
    const PinLockCase& c = GetParam();
    // Written before the launch, as an earlier run would have left it. The invalid variant of
    // FreshDemoDevice writes nothing, so the key stays absent.
    if (c.storedSetting.isValid())
        SettingsBundle::writeToSettingsValueForKey(c.storedSetting, GlobalsDelegateObject::PinSecurityActiveKey);
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app->applicationDidFinishLaunching({QStringLiteral("tameio")}));
    ASSERT_NE(app->idleTimeMonitor(), nullptr);
    EXPECT_EQ(GlobalsDelegateObject::isPinSecurityActive(), c.locks);
    if (!c.storedSetting.isValid()) {
        EXPECT_TRUE(SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey).toBool())
            << "a demo device keeps the setting where the user can change it";
    }

    // The demo cashier, who has a PIN policy in the demo stores, is logged in and leaves the till alone.
    const Rows stores = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT store FROM iuser_pin_policy WHERE iuser = 'cashier' ORDER BY store LIMIT 1"));
    // LIMIT 1 allows one row at most, so this fails only when the demo data holds no PIN policy
    // for the cashier.
    ASSERT_EQ(stores.size(), 1);
    auto attendance = Attendance::initWithDefaultValues();
    attendance->setIuser(QStringLiteral("cashier"));
    attendance->setStore(stores.first().value(QStringLiteral("store")).toString());
    GlobalsDelegateObject::applyCurrentAttendance(attendance);
    // Logging in must not open the screen by itself, or the wait below would succeed without any
    // idle time.
    EXPECT_EQ(visiblePinScreen(), nullptr);
    // Shortened only after the check above, so the lock cannot come before it. 20 ms makes idle
    // time fall well inside the 60 s wait.
    app->idleTimeMonitor()->setIdleIntervalMs(20);

    if (c.locks) {
        // The wait handles events and ends as soon as the screen is there. A timeout does not stop
        // the test here, so the next line does, before the pointer is used.
        EXPECT_TRUE(QTest::qWaitFor([] { return visiblePinScreen() != nullptr; }, 60000));
        ASSERT_NE(visiblePinScreen(), nullptr);
        EXPECT_EQ(visiblePinScreen()->iuserCode(), QStringLiteral("cashier"));
    } else {
        // The idle notification itself is awaited; the lock would have opened while handling it.
        bool idle = false;
        QObject receiver;
        NotificationCenter::defaultCenter().addObserver(&receiver, USER_IDLE_TIME_NOTIF,
                                                        [&idle](const Notification&) { idle = true; });
        EXPECT_TRUE(QTest::qWaitFor([&idle] { return idle; }, 60000));
        // Whatever the idle observers queued is handled first; otherwise a lock opened a moment
        // later would be missed.
        GuiTestApplication::processEvents();
        EXPECT_EQ(visiblePinScreen(), nullptr);
    }
}

// Starts twice on one folder and deletes the settings file in between. It reads no parameter, so
// it runs once, outside the cases listed below.
TEST_F(AppPinLock, ALostSettingsFileLeavesTheLockOn)
{
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app->applicationDidFinishLaunching({QStringLiteral("tameio")}));
    ASSERT_TRUE(GlobalsDelegateObject::isPinSecurityActive());
    // The same steps as in TearDown, so the second start reads its state from disk and not from
    // memory.
    app.reset();
    GuiTestApplication::processEvents();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    // The device keeps its database; its settings file is gone (restored from an old backup, deleted).
    ASSERT_TRUE(QFile::remove(dataDir.path() + QStringLiteral("/settings.ini")));
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(app->applicationDidFinishLaunching({QStringLiteral("tameio")}));
    EXPECT_TRUE(GlobalsDelegateObject::isPinSecurityActive());
}

// The case name ends the test's name, as in FreshDemoDevice, so it must be unique and hold only
// characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Setting, AppPinLock,
                         ::testing::Values(PinLockCase{"FreshDemoDevice", QVariant(), true},
                                           PinLockCase{"SwitchedOff", QVariant(false), false},
                                           PinLockCase{"SwitchedOn", QVariant(true), true}),
                         [](const ::testing::TestParamInfo<PinLockCase>& info) { return std::string(info.param.name); });

} // namespace
