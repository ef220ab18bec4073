/*
 * Exercises the start-up screen from its construction to the opening of the main screen: the
 * globals and login it installs, the PIN lock, the wait for the first synchronisation, and the
 * clock check after a login. Tests seed the database, call showStartup, make a user current if
 * needed, and then trigger the screen by a direct call or a posted notification. The outcome is
 * read from the visible containers, alerts and progress indicator. Where a test runs through a
 * table, most rebuild the whole fixture for each row; the clock test keeps one database, because
 * its rows build on each other.
 */
#include "ShellUiFixture.h"

#include "app/AppNotifications.h"
#include "app/GlobalsDelegateObject.h"
#include "app/PinSecurityViewController.h"
#include "core/Globals.h"
#include "records/Attendance.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shell/SynchroRetail.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shell/ui/AppStartupRTViewController.h"
#include "retail/shell/ui/UserLoginRTViewController.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"

namespace {

class StartupRTTest : public ShellUiTest {
protected:
    // The login attendance of a user in S1, as the host makes it current after a login.
    void logIn(const QString& iuser)
    {
        auto attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(iuser);
        attendance->setStore(QStringLiteral("S1"));
        GlobalsDelegateObject::applyCurrentAttendance(attendance);
    }
    // Looks through the visible containers and returns the first PIN screen, or nullptr when none
    // is showing, so one call answers both whether the lock is up and which one it is.
    static PinSecurityViewController* visiblePinScreen()
    {
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers()) {
            if (auto* pin = qobject_cast<PinSecurityViewController*>(c->containerXLNViewController()))
                return pin;
        }
        return nullptr;
    }
};

TEST_F(StartupRTTest, InstallsTheRetailGlobalsSynchroniserAndLogin)
{
    showStartup();
    ASSERT_NE(startup->globalsRetail(), nullptr);
    // The fixture has already installed a GlobalsRetail of its own; the start-up screen's must
    // have taken its place.
    EXPECT_EQ(GlobalsRetail::sharedGlobalsRetail(), startup->globalsRetail());
    // The cast gives null for a delegate of another class, so this checks the kind of delegate and
    // not just that there is one.
    EXPECT_NE(std::dynamic_pointer_cast<SynchroRetail>(SynchroDB::sharedSynchroDB().synchroDelegate()), nullptr);
    auto* login = qobject_cast<UserLoginRTViewController*>(startup->loginViewController());
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isInitialLogin());
    EXPECT_EQ(login->delegate(), static_cast<UserLoginViewControllerDelegate*>(startup));

    // Opening the main screen also removes the login: its container is nullptr afterwards.
    startup->openAppMainViewControllerFromLogin(false);
    EXPECT_NE(qobject_cast<AppMainRTViewController*>(startup->appMainViewController()), nullptr);
    EXPECT_EQ(startup->userLoginContainerView(), nullptr);
}

// A logged-in user is locked by a policy row for the store and user or by a store setting of 2;
// either is enough. With a policy and setting 1 the policy still locks, while setting 1 alone or
// an empty setting does not. The last row has both reasons and no user, and nothing locks. PIN
// security is inactive here, as SetUp leaves it, so a direct call to checkAndOpenSecurityVC does
// not depend on it.
TEST_F(StartupRTTest, PinRuleFollowsThePolicyAndTheStoreSetting)
{
    struct Case {
        const char* name;
        bool policy;
        // nullopt is stored as NULL, the "store setting empty" case.
        std::optional<int> reqPassIuser;
        bool loggedIn;
        bool locks;
    } cases[] = {
        {"policy", true, std::nullopt, true, true},
        {"policy and store setting 1", true, 1, true, true},
        {"store asks for a PIN", false, 2, true, true},
        {"store setting 1", false, 1, true, false},
        {"store setting empty", false, std::nullopt, true, false},
        {"nobody logged in", true, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addUser(QStringLiteral("maria"), 2);
        addStore(QStringLiteral("S1"), QStringLiteral("Athens"), c.reqPassIuser);
        if (c.policy)
            addPinPolicy(QStringLiteral("S1"), QStringLiteral("maria"));
        showStartup();
        if (c.loggedIn)
            logIn(QStringLiteral("maria"));
        PinSecurityViewController* pin = startup->checkAndOpenSecurityVC();
        EXPECT_EQ(pin != nullptr, c.locks);
        if (pin) {
            EXPECT_EQ(visiblePinScreen(), pin);
            EXPECT_EQ(pin->iuserCode(), QStringLiteral("maria"));
            // The lock can't be bypassed: no closing button, and it refuses to be dismissed.
            EXPECT_TRUE(pin->isClosingButtonHidden());
            EXPECT_TRUE(pin->isLocked());
            EXPECT_FALSE(pin->canBeDismissed());
            // A second trigger while the lock is up does not stack another one.
            EXPECT_EQ(startup->checkAndOpenSecurityVC(), nullptr);
        }
    }
}

// The store setting is 2 in each row, so the user always qualifies for the lock and only the
// active flag and the notification decide. The last row shows that an unrelated notification does
// nothing even while PIN security is active.
TEST_F(StartupRTTest, IdleAndForegroundLockOnlyWhilePinSecurityIsActive)
{
    struct Case {
        QString notification;
        bool active;
        bool locks;
    } cases[] = {
        {USER_IDLE_TIME_NOTIF, false, false},
        {APP_WILL_ENTER_FOREGROUND_NOTIF, false, false},
        {USER_IDLE_TIME_NOTIF, true, true},
        {APP_WILL_ENTER_FOREGROUND_NOTIF, true, true},
        {QStringLiteral("SomethingElse"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification.toStdString() + (c.active ? " active" : " inactive"));
        TearDown();
        SetUp();
        addUser(QStringLiteral("maria"), 2);
        addStore(QStringLiteral("S1"), QStringLiteral("Athens"), 2);
        showStartup();
        logIn(QStringLiteral("maria"));
        // Set after SetUp, which turns it off, and before the notification that depends on it.
        GlobalsDelegateObject::setPinSecurityActive(c.active);
        postNotificationNamed(c.notification);
        GuiTestApplication::processEvents();
        EXPECT_EQ(visiblePinScreen() != nullptr, c.locks);
    }
}

TEST_F(StartupRTTest, MainScreenWithoutLoginLocksEvenWhilePinSecurityIsInactive)
{
    addUser(QStringLiteral("maria"), 2);
    addStore(QStringLiteral("S1"), QStringLiteral("Athens"), 2);
    showStartup();
    logIn(QStringLiteral("maria"));
    // SetUp has done this already; it is repeated because the inactive state is the point of the
    // test. Idle time would not lock now, but opening the main screen without a login does.
    GlobalsDelegateObject::setPinSecurityActive(false);
    startup->openAppMainViewControllerFromLogin(false);
    EXPECT_NE(visiblePinScreen(), nullptr);
    EXPECT_FALSE(startup->isWaitingForInitialization()) << "no indicator without a login";
    EXPECT_EQ(XLNProgressHUD::HUDForView(startup->view()), nullptr);
}

// Builds a chain in which the start-up screen presents first and first presents second. The PIN
// screen must be presented by second, the end of the chain, though the call is made on the
// start-up screen.
TEST_F(StartupRTTest, PinScreenIsPresentedFromTheTopMostPopup)
{
    addUser(QStringLiteral("maria"), 2);
    addPinPolicy(QStringLiteral("S1"), QStringLiteral("maria"));
    showStartup();
    logIn(QStringLiteral("maria"));
    auto* first = newFromXib<XLNViewController>();
    TopContainerViewController::presentVCWithSizeFromVC(first, TopContainerViewController::Medium, startup);
    auto* second = newFromXib<XLNViewController>();
    TopContainerViewController::presentVCWithSizeFromVC(second, TopContainerViewController::Small, first);
    // Both links are confirmed first, since the final check means something only if second really
    // is the topmost popup.
    ASSERT_EQ(startup->presentedViewController(), first);
    ASSERT_EQ(first->presentedViewController(), second);

    PinSecurityViewController* pin = startup->checkAndOpenSecurityVC();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->presentingViewController(), second);
}

// Waiting needs both conditions: a device not yet initialised and an opening that comes from a
// login. The indicator must agree with the waiting flag in each row, and when shown it carries the
// initialisation text.
TEST_F(StartupRTTest, FirstLoginWaitsForTheInitialisationOnlyOnAFreshDevice)
{
    struct Case {
        bool initialised;
        bool fromLogin;
        bool waits;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initialised ? "initialised" : "fresh") + (c.fromLogin ? ", login" : ", no login"));
        TearDown();
        SetUp();
        if (c.initialised)
            markDeviceInitialised();
        showStartup();
        startup->openAppMainViewControllerFromLogin(c.fromLogin);
        EXPECT_EQ(startup->isWaitingForInitialization(), c.waits);
        XLNProgressHUD* hud = XLNProgressHUD::HUDForView(startup->view());
        EXPECT_EQ(hud != nullptr, c.waits);
        if (hud) {
            EXPECT_EQ(hud->statusKey(), AppStartupRTViewController::ProgressInitializationKey);
        }
    }
}

// The device is not marked as initialised, so opening from a login starts the wait, and the
// notification alone has to end it. No alert may appear on this path.
TEST_F(StartupRTTest, InitialisationCompleteHidesTheIndicator)
{
    showStartup();
    startup->openAppMainViewControllerFromLogin(true);
    ASSERT_TRUE(startup->isWaitingForInitialization());
    postNotificationNamed(SYNC_COMPLETED_INITIALIZATION_NOTIF);
    GuiTestApplication::processEvents();
    EXPECT_FALSE(startup->isWaitingForInitialization());
    EXPECT_EQ(XLNProgressHUD::HUDForView(startup->view()), nullptr);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

// A status stops the application only if it is for the "initial" packet and carries an error. The
// first two rows each meet one of the two conditions and must change nothing.
TEST_F(StartupRTTest, OnlyAFailedInitialPacketStopsTheApplication)
{
    struct Case {
        const char* packet;
        bool hasError;
        bool fails;
    } cases[] = {
        {"other", true, false},
        {"initial", false, false},
        {"initial", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.packet) + (c.hasError ? " with error" : " without error"));
        TearDown();
        SetUp();
        int terminations = 0;
        // Counts the calls in place of ending the test process. The handler refers to a local of
        // this pass; the TearDown that follows clears it before it could be called again.
        AppStartupRTViewController::setTerminationHandler([&terminations] { ++terminations; });
        showStartup();
        startup->openAppMainViewControllerFromLogin(true);
        SynchroStatus status;
        status.packet = QString::fromLatin1(c.packet);
        status.synchroHasError = c.hasError;
        status.status = c.hasError ? -1 : 1;
        // Filled in for every row, so an error text without the error flag must not count as a
        // failure.
        status.error_text = QStringLiteral("Το πακέτο δεν διαβάζεται");
        // Handed straight to the screen's handler, with the status packed in the same user info
        // the synchroniser's helper builds.
        startup->synchroNotificationCenter({SYNC_POST_NOTIF, {}, SynchroMethods::userInfoForStatus(status)});
        GuiTestApplication::processEvents();

        const auto alerts = AlertControllerMethods::visibleAlerts();
        EXPECT_EQ(alerts.size(), c.fails ? 1 : 0);
        // An "initial" packet without error leaves the wait running as well: a good packet is not
        // yet the end of the initialisation.
        EXPECT_EQ(startup->isWaitingForInitialization(), !c.fails);
        if (!c.fails)
            continue;
        EXPECT_EQ(alerts.first().titleKey, AppStartupRTViewController::InitializationErrorTitleKey);
        EXPECT_EQ(alerts.first().message, status.error_text);
        // The alert comes first and the termination follows its answer, so the count is 0 here and
        // 1 after OK.
        EXPECT_EQ(terminations, 0) << "only the answer ends the application";
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        GuiTestApplication::processEvents();
        EXPECT_EQ(terminations, 1);
    }
}

} // namespace

// A document dated ahead of the clock (the clock set back since): after a login a manager is asked whether
// the clock is right and Yes releases numbering; a cashier is only told, and numbering stays held.
TEST_F(StartupRTTest, AfterALoginWhileTheClockIsBehindAManagerIsAskedAndACashierIsTold)
{
    // An initialised device does not wait for the first synchronisation after a login, which
    // leaves the clock alert as the only thing to see.
    markDeviceInitialised();
    addUser(QStringLiteral("C1"), 2);
    addUser(QStringLiteral("M1"), 3);
    db->exec(QStringLiteral("UPDATE iuser SET edit_document_sequence = 1 WHERE code = 'M1'"));
    // Dated one day ahead, so the newest document lies in the future as seen from the present
    // clock.
    db->exec(QStringLiteral("INSERT INTO dt (map, pda, store, doccode, seq_nr, curdate) VALUES (1, 'PDA1', 'S1', 'ALP', 54, ?)"),
             {QDateTime::currentDateTime().addDays(1)});
    // Loads that document's date into DocumentClock, which the start-up screens then consult.
    ASSERT_TRUE(DocumentClock::readNewestDocumentWithError());
    // Each login is a start of its own: a new start-up screen.
    const auto newStart = [this] {
        // The default delegate is the screen about to be deleted, so it is cleared first;
        // showStartup() then installs the new one.
        AlertControllerMethods::setDefaultDelegate(nullptr);
        delete startup;
        showStartup();
    };
    // The rows share one database and one DocumentClock, so their order matters. The cashier's OK
    // and the manager's No leave numbering held, and the next start raises the alert again; the
    // manager's Yes releases it and must therefore come last.
    const struct {
        const char* user;
        int kind;
        int answer;
        bool heldAfter;
    } cases[] = {
        {"C1", AlertControllerMethods::KindOK, AlertControllerMethods::ActionOK, true},
        {"M1", AlertControllerMethods::KindQuestion, AlertControllerMethods::ActionNo, true},
        {"M1", AlertControllerMethods::KindQuestion, AlertControllerMethods::ActionYes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " answers " + std::to_string(c.answer));
        // The user is set before the new screen is made, so the whole start belongs to that user.
        Globals::sharedSingletonInstance().setIuserCode(QString::fromLatin1(c.user));
        newStart();
        startup->openAppMainViewControllerFromLogin(true);
        GuiTestApplication::processEvents();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, AppStartupRTViewController::ClockBehindTitleKey);
        EXPECT_EQ(alerts.first().kind, c.kind);
        // The message must name the date of the document, tomorrow, in day/month/year form.
        EXPECT_TRUE(alerts.first().message.contains(QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("dd/MM/yyyy"))))
            << alerts.first().message.toStdString();
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(c.answer));
        GuiTestApplication::processEvents();
        EXPECT_EQ(DocumentClock::isNumberingHeld(), c.heldAfter);
    }
    // Confirmed: the next login says nothing more.
    newStart();
    // M1 is still the current user, who would be asked again if numbering were still held.
    startup->openAppMainViewControllerFromLogin(true);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    // DocumentClock is used through static calls and the fixture does not reset it, so the test
    // leaves it clear for the next one.
    DocumentClock::reset();
}
