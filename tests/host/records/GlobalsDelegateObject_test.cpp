/*
 * Checks how the session's attendance, its delegate and the notification listeners play together.
 * A recording delegate and a notification observer write into the same `events` list, so one
 * comparison proves both what was called and in which order. The session state is shared by the
 * process, so the fixture clears it on both sides of a test. Further tests cover the device
 * settings, which follow the data folder in the environment, and the working date, which the
 * delegate may supply.
 */
#include "Fixture.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"
#include "records/Attendance.h"

#include <QObject>

namespace {

// Records what the host tells it, and the order of hooks and notifications.
class RecordingDelegate : public GlobalsDelegateObject {
public:
    void postInit() override { ++postInits; }
    void didApplyAttendanceForFirstLogin(std::shared_ptr<Attendance> attendance, bool firstLogin) override
    {
        // The prefix keeps the flag visible in the list: "first:manager" for a first login,
        // "later:cashier" otherwise. A null attendance leaves the part after the colon empty.
        events << (firstLogin ? QStringLiteral("first:") : QStringLiteral("later:")) + (attendance ? attendance->iuser() : QString());
    }
    // Stays invalid until a test sets `date`, which stands for a delegate with no date to offer.
    QDateTime activeDate() const override { return date; }

    int postInits = 0;
    QDateTime date;
    QStringList events;
};

// Builds an attendance in memory only; nothing here is saved to the database.
std::shared_ptr<Attendance> attendanceOf(const QString& iuser, const QString& store)
{
    auto a = Attendance::initWithDefaultValues();
    a->setIuser(iuser);
    a->setStore(store);
    return a;
}

} // namespace

// The observer and the delegate are members, so they outlive SetUp and TearDown and are destroyed
// with the test object.
class GlobalsDelegateTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Clears what an earlier test may have left, and does so before the observer is registered
        // so that this clearing is not recorded as an event.
        GlobalsDelegateObject::applyCurrentAttendance(nullptr);
        NotificationCenter::defaultCenter().addObserver(&m_observer, GlobalsDelegateObject::UpdateCurrentUserNotif,
                                                        [this](const Notification&) {
                                                            m_delegate.events << QStringLiteral("notified");
                                                        });
        GlobalsDelegateObject::installGlobalsDelegate(&m_delegate);
    }
    void TearDown() override
    {
        // Unregister first: the clearing on the next line sends a notification, which would
        // otherwise still reach the lambda.
        NotificationCenter::defaultCenter().removeObserver(&m_observer);
        GlobalsDelegateObject::applyCurrentAttendance(nullptr);
        // The singleton outlives the test object, so it must let go of `m_delegate` before that
        // member is destroyed.
        Globals::sharedSingletonInstance().setGlobalsDelegate(nullptr);
        RecordsTest::TearDown();
    }

    // Serves only as the identity under which the observer is added and later removed.
    QObject m_observer;
    RecordingDelegate m_delegate;
};

TEST_F(GlobalsDelegateTest, installingRunsPostInitOnce)
{
    // SetUp has already installed the delegate, so the count is 1 without any call here.
    EXPECT_EQ(m_delegate.postInits, 1);
    EXPECT_EQ(Globals::sharedSingletonInstance().globalsDelegate(), &m_delegate);
    {
        RecordingDelegate shortLived;
        // Replaces `m_delegate` as the installed one, so the end of this scope destroys the
        // delegate in use.
        GlobalsDelegateObject::installGlobalsDelegate(&shortLived);
    }
    // A destroyed delegate leaves no dangling pointer behind.
    EXPECT_EQ(Globals::sharedSingletonInstance().globalsDelegate(), nullptr);
}

TEST_F(GlobalsDelegateTest, applyingAnAttendanceTellsTheDelegateBeforeTheListeners)
{
    m_delegate.events.clear();
    const auto att = attendanceOf("cashier", "S02");
    GlobalsDelegateObject::applyCurrentAttendance(att);
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), att);
    EXPECT_EQ(Globals::sharedSingletonInstance().iuserCode(), "cashier");
    EXPECT_EQ(Globals::sharedSingletonInstance().storeCode(), "S02");
    // The plain apply reports "later:", as it is no login; applyLoginAttendance below passes its
    // own flag on, which gives "first:".
    EXPECT_EQ(m_delegate.events, QStringList({"later:cashier", "notified"}));

    m_delegate.events.clear();
    GlobalsDelegateObject::applyLoginAttendance(attendanceOf("manager", "S01"), true);
    EXPECT_EQ(m_delegate.events, QStringList({"first:manager", "notified"}));

    // Clearing tells listeners but not the delegate.
    m_delegate.events.clear();
    GlobalsDelegateObject::applyCurrentAttendance(nullptr);
    EXPECT_FALSE(GlobalsDelegateObject::currentAttendance());
    EXPECT_EQ(m_delegate.events, QStringList({"notified"}));
}

TEST_F(GlobalsDelegateTest, removingDropsOnlyTheCurrentAttendance)
{
    const auto att = attendanceOf("cashier", "S01");
    GlobalsDelegateObject::applyCurrentAttendance(att);
    m_delegate.events.clear();

    // The manager's attendance is not the current one, so even with refresh asked for nothing is
    // cleared and nobody is told.
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(attendanceOf("manager", "S01"), true);
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), att);
    EXPECT_TRUE(m_delegate.events.isEmpty());

    // A copy of the current one (same key) counts as the current one; without refresh nobody hears it.
    auto copy = Attendance::create();
    // A separate object with the same values, so comparing pointers would not find it equal to
    // `att`.
    copy->copyAllFromModel(*att);
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(copy, false);
    EXPECT_FALSE(GlobalsDelegateObject::currentAttendance());
    EXPECT_TRUE(m_delegate.events.isEmpty());

    GlobalsDelegateObject::applyCurrentAttendance(att);
    m_delegate.events.clear();
    // A null attendance stands for the current one. With refresh on, the listeners hear of it but
    // the delegate does not, just as when clearing.
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, true);
    EXPECT_FALSE(GlobalsDelegateObject::currentAttendance());
    EXPECT_EQ(m_delegate.events, QStringList({"notified"}));
}

TEST_F(GlobalsDelegateTest, cashRegisterAndLastSalesmanAreKeptInTheSettings)
{
    EXPECT_TRUE(GlobalsDelegateObject::cashRegisterCode().isEmpty());
    GlobalsDelegateObject::applyCashRegisterCode("CR2");
    EXPECT_EQ(GlobalsDelegateObject::cashRegisterCode(), "CR2");
    // Reads the raw key as well, to pin down where the code is stored and not just that the getter
    // returns it.
    EXPECT_EQ(SettingsBundle::readFromSettingsValueForKey("CashRegisterCode").toString(), "CR2");
    GlobalsDelegateObject::applyLastSalesmanCode("salesman");
    EXPECT_EQ(GlobalsDelegateObject::lastSalemanCode(), "salesman");

    // Another data folder is another device: its own settings are read.
    QTemporaryDir other;
    // Switching the variable in mid-test works only because the settings look up the folder at
    // each access; a value kept in memory from the first folder would fail the next check.
    qputenv("TAMEIO_DATA_DIR", other.path().toUtf8());
    EXPECT_TRUE(GlobalsDelegateObject::cashRegisterCode().isEmpty());
    SettingsBundle::writeToSettingsValueForKey("CR7", "CashRegisterCode");
    // Back in the first folder CR2 must still be there, so the CR7 written meanwhile went to the
    // other folder alone.
    qputenv("TAMEIO_DATA_DIR", m_dataDir.path().toUtf8());
    EXPECT_EQ(GlobalsDelegateObject::cashRegisterCode(), "CR2");

    GlobalsDelegateObject::applyCashRegisterCode(QString());
    EXPECT_TRUE(GlobalsDelegateObject::cashRegisterCode().isEmpty());
    // Applying an empty code removes the key: an invalid QVariant means no entry at all, not an
    // entry with empty text.
    EXPECT_FALSE(SettingsBundle::readFromSettingsValueForKey("CashRegisterCode").isValid());
}

TEST_F(GlobalsDelegateTest, theWorkingDateIsTheDelegatesWhenValid)
{
    const QDateTime picked(QDate(2031, 5, 17), QTime(0, 0));
    m_delegate.date = picked;
    EXPECT_EQ(GlobalsDelegateObject::activeStartDate(), picked);

    // A default QDateTime is invalid, so the delegate's answer is passed over and today is used.
    m_delegate.date = QDateTime();
    EXPECT_EQ(GlobalsDelegateObject::activeStartDate().date(), QDate::currentDate());

    // With no delegate installed the valid date set on the next line has no effect.
    Globals::sharedSingletonInstance().setGlobalsDelegate(nullptr);
    m_delegate.date = picked;
    EXPECT_EQ(GlobalsDelegateObject::activeStartDate().date(), QDate::currentDate());
}
