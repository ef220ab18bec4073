/*
 * Covers the login from the start-up screen to the main screen, the later login over a running
 * session, and the first login's choice of store and register. Typed credentials go through the
 * real button; with a default store the session starts at once, without one a setup screen opens
 * and the session waits for its Done. Current attendance, register code, language and document
 * clock are global, so several tests set or restore them by hand. Other tests compare sizes and
 * look for clipped text at the supported screen sizes.
 */
#include "support/KeyboardTyping.h"
#include "ShellUiFixture.h"
#include "support/FitCheck.h"
#include "support/Taps.h"

#include "core/Language.h"
#include "db/RefusedReads.h"
#include "ui/AlertControllerMethods.h"

#include "app/GlobalsDelegateObject.h"
#include "records/Attendance.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/ui/AppStartupRTViewController.h"
#include "retail/shell/ui/ClockManagerLoginViewController.h"
#include "retail/shell/ui/LoginSetupViewController.h"
#include "retail/shell/ui/LoginView.h"
#include "retail/shell/ui/UserLoginRTViewController.h"
#include "sync/RemoteSetupIpad.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

namespace {

// Keeps what the login hands to its delegate and does nothing else with it, so a test can count
// the logins without a main screen opening.
struct LoginRecorder : UserLoginViewControllerDelegate {
    QList<std::shared_ptr<Attendance>> attendances;
    void userLoginViewControllerDidLoginWithAttendance(UserLoginViewController*,
                                                       std::shared_ptr<Attendance> attendance) override
    {
        attendances << attendance;
    }
};

class LoginRTTest : public ShellUiTest {
protected:
    // Builds the start-up screen and returns the login it shows, or nullptr if that login is of
    // another type. Tests that call it in rounds delete startup and null it in between.
    UserLoginRTViewController* startupLogin()
    {
        showStartup();
        return qobject_cast<UserLoginRTViewController*>(startup->loginViewController());
    }
    // Fills the fields directly and clicks the button, without the keyboard. Tests here log in
    // with "pw" as the password of the users they add.
    static void typeCredentials(UserLoginViewController* login, const QString& user, const QString& password)
    {
        login->userNameTextField()->setText(user);
        login->passwordTextField()->setText(password);
        login->loginButton()->click();
    }
    // Returns nullptr when there is no login, no navigation stack or another screen on top. Tests
    // therefore use it both to find the setup screen and to prove that it did not open.
    LoginSetupViewController* setupScreen() const
    {
        auto* login = startup->loginViewController();
        XLNNavigationController* navigation = login ? login->xlnNavigationController() : nullptr;
        return navigation ? qobject_cast<LoginSetupViewController*>(navigation->topViewController()) : nullptr;
    }
    // Counts rows in the table, which is separate from the current attendance: a user can be
    // logged in while this count stays 0.
    qint64 storedAttendances() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM attendance")); }
};

TEST_F(LoginRTTest, InitialLoginWithAStoreGoesStraightToTheMainScreen)
{
    addUser(QStringLiteral("maria"), 2);
    UserLoginRTViewController* login = startupLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->loginView()->firstTextField(), login->userNameTextField()) << "the form is the LoginView";
    EXPECT_TRUE(login->passwordTextField()->isSecureTextEntry());
    // With a default store the login has nothing to ask, so it can skip the setup screen.
    login->setDefStoreCode(QStringLiteral("S1"));

    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("wrong"));
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), nullptr) << "a wrong password starts nothing";
    EXPECT_EQ(startup->appMainViewController(), nullptr);
    // The alert of the failed try is removed before the second one, so it cannot stand in the way
    // of the valid login.
    for (AlertControllerMethods* a : AlertControllerMethods::visibleAlertObjects())
        a->dismissWithoutAnswer();

    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
    const auto attendance = GlobalsDelegateObject::currentAttendance();
    ASSERT_NE(attendance, nullptr);
    EXPECT_EQ(attendance->iuser(), QStringLiteral("maria"));
    EXPECT_EQ(attendance->store(), QStringLiteral("S1"));
    // No id means that this attendance has no row of its own yet, which agrees with the zero count
    // below.
    EXPECT_FALSE(attendance->attid().has_value());
    EXPECT_TRUE(login->isAlreadyLoginUserAttendance(attendance));
    EXPECT_EQ(storedAttendances(), 0) << "the login does not start a shift";
    EXPECT_EQ(setupScreen(), nullptr);
    EXPECT_NE(qobject_cast<AppMainRTViewController*>(startup->appMainViewController()), nullptr);
}

// A first login while the open register cannot be read would take it for closed and let a second opening
// start beside it: the login is refused in those words, stores nothing, and goes on once it reads again.
TEST_F(LoginRTTest, InitialLoginIsRefusedWhileTheOpenRegisterCannotBeRead)
{
    addUser(QStringLiteral("maria"), 2);
    // The shift and the opening belong to the same user. Number 7 is what the session must hold at
    // the end.
    addCashierAttendance(5, QStringLiteral("maria"));
    addOpening(7, QStringLiteral("maria"));
    UserLoginRTViewController* login = startupLogin();
    ASSERT_NE(login, nullptr);
    login->setDefStoreCode(QStringLiteral("S1"));
    // The later comparison uses this count and not zero, because the set-up may already have put
    // rows in the table.
    const qint64 attendances = storedAttendances();

    RefusedReads::refuse(QStringLiteral("pos_tran_master.closed"), -1);
    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
    // The count is read before the clear, and the clear comes before the first assertion that can
    // end the test. A failure therefore cannot leave reads refused for the tests that follow.
    const int refused = RefusedReads::refusedCount();
    RefusedReads::clear();
    // Without this check the test could pass for a login that failed for some other reason and
    // never asked for the register.
    EXPECT_GE(refused, 1) << "the read was reached";
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), nullptr);
    EXPECT_EQ(storedAttendances(), attendances);
    EXPECT_EQ(startup->appMainViewController(), nullptr);
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, Language::translate(QStringLiteral("alertMessageOpenRegisterUnread")));
    for (AlertControllerMethods* a : AlertControllerMethods::visibleAlertObjects())
        a->dismissWithoutAnswer();

    // The same form and the same credentials are used again; the one difference is that the
    // register can now be read.
    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
    ASSERT_NE(GlobalsDelegateObject::currentAttendance(), nullptr);
    const auto held = GlobalsRetail::activePosTranMaster();
    ASSERT_NE(held, nullptr) << "the open register is the session's";
    // The map must be that of the opening added above, which shows that the login took up the open
    // register and made no new one.
    EXPECT_EQ(held->map(), 7);
}

// The later login opens over the start-up screen, where the popup's key guard is at work.
TEST_F(LoginRTTest, LaterLoginFieldsTakeMixedCaseFromAHardwareKeyboard)
{
    auto* login = newFromXib<UserLoginRTViewController>();
    // This flag selects the later login, which is presented here in a container and not as the
    // start-up screen's own form.
    login->setIsInitialLogin(false);
    login->setDefStoreCode(QStringLiteral("S1"));
    TopContainerViewController::presentVCWithSizeFromVC(login, TopContainerViewController::Small, window.get());
    GuiTestApplication::processEvents();
    // The helper returns how many fields it tried. Requiring at least one keeps the test from
    // passing on a screen where it found none.
    EXPECT_GE(KeyboardTyping::expectEveryTextFieldTakesMixedCase(login), 1);
}

TEST_F(LoginRTTest, LaterLoginStartsAnAttendanceOnlyForTillUserTypes)
{
    // Types 2 and 3 start an attendance. Types 1 and 4, and a user with no type at all, do not.
    struct Case {
        std::optional<int> type;
        bool starts;
    } cases[] = {{2, true}, {3, true}, {1, false}, {4, false}, {std::nullopt, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? std::to_string(*c.type) : "no type");
        // Each case gets its own user, user1 to user5, so no case meets an attendance left by an
        // earlier one.
        const QString code = QStringLiteral("user%1").arg(++n);
        addUser(code, c.type);
        LoginRecorder recorder;
        auto* login = newFromXib<UserLoginRTViewController>();
        login->setIsInitialLogin(false);
        login->setDefStoreCode(QStringLiteral("S1"));
        login->setDelegate(&recorder);
        // Called directly, so the password plays no part and the user's type alone decides.
        login->startNewAttendanceForIuserCodeAndStoreCode(code, QStringLiteral("S1"));
        ASSERT_EQ(recorder.attendances.size(), c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(recorder.attendances.first()->iuser(), code);
        }
        // A later login without a store never asks for one.
        login->startNewAttendanceForIuserCodeAndStoreCode(code, QString());
        // The count must not move: for type 2 it is 1 after the first call and still 1 after this
        // one, for type 1 it stays 0.
        EXPECT_EQ(recorder.attendances.size(), c.starts ? 1 : 0);
        // The login holds a pointer to the recorder, which ends with this round, so the login has
        // to go first.
        delete login;
    }
}

TEST_F(LoginRTTest, DeviceWithoutAStoreChoosesStoreAndRegisterFirst)
{
    // Each store plays a part: S1 has register CR1, S2 has CR7 and S3 has none. The user may work
    // in all three.
    addUser(QStringLiteral("maria"), 2);
    addStore(QStringLiteral("S1"), QStringLiteral("Athens"));
    addStore(QStringLiteral("S2"), QStringLiteral("Patras"));
    addStore(QStringLiteral("S3"), QStringLiteral("Volos"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S1"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S2"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S3"));
    addRegister(QStringLiteral("S1"), QStringLiteral("CR1"), QStringLiteral("Register 1"));
    addRegister(QStringLiteral("S2"), QStringLiteral("CR7"), QStringLiteral("Register 7"));
    // Any register code set earlier is emptied, so that the register too has to be chosen on the
    // setup screen.
    GlobalsDelegateObject::applyCashRegisterCode(QString());
    markDeviceInitialised(); // the packet named no store for the device

    UserLoginRTViewController* login = startupLogin();
    ASSERT_TRUE(login->defStoreCode().isEmpty());
    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
    LoginSetupViewController* setup = setupScreen();
    ASSERT_NE(setup, nullptr);
    // The password was right, yet no session may exist before Done is pressed.
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), nullptr);
    EXPECT_FALSE(setup->doneButton()->isEnabled());
    EXPECT_EQ(setup->presentSelectionPopoverForTextField(setup->cashRegisterTextField()), nullptr)
        << "no store yet, no registers";

    // A touch on the store field lists the stores instead of showing a keyboard.
    const int before = int(TopContainerViewController::visibleContainers().size());
    // The number of containers was taken just before this click, so the check below counts the
    // list it opens and not those already there.
    QTest::mouseClick(setup->storeTextField(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    EXPECT_FALSE(setup->storeTextField()->hasFocus());
    ASSERT_EQ(TopContainerViewController::visibleContainers().size(), before + 1);
    // The container opened last is at the end of the list.
    auto* storeList = qobject_cast<ModelDataPickerTableViewController*>(
        TopContainerViewController::visibleContainers().last()->containerXLNViewController());
    ASSERT_NE(storeList, nullptr);
    ASSERT_EQ(storeList->modelResultsMutableArray().size(), 3);
    storeList->didSelectRow(0); // S1
    GuiTestApplication::processEvents();
    EXPECT_EQ(setup->storeTextField()->text(), QStringLiteral("Athens"));
    // A store alone is not enough; Done waits for the register.
    EXPECT_FALSE(setup->doneButton()->isEnabled());

    auto* registerList = setup->presentSelectionPopoverForTextField(setup->cashRegisterTextField());
    ASSERT_NE(registerList, nullptr);
    // Two registers exist, but CR7 belongs to S2, so the list for S1 has one row.
    ASSERT_EQ(registerList->modelResultsMutableArray().size(), 1);
    registerList->didSelectRow(0);
    GuiTestApplication::processEvents();
    EXPECT_EQ(setup->cashRegisterTextField()->text(), QStringLiteral("Register 1"));
    EXPECT_EQ(GlobalsRetail::cashRegisterCode(), QStringLiteral("CR1")) << "the register applies at once";
    EXPECT_TRUE(setup->doneButton()->isEnabled());

    // Another store voids the register.
    storeList = setup->presentSelectionPopoverForTextField(setup->storeTextField());
    ASSERT_NE(storeList, nullptr);
    storeList->didSelectRow(2); // S3: no register
    GuiTestApplication::processEvents();
    EXPECT_EQ(setup->storeTextField()->text(), QStringLiteral("Volos"));
    // Both the text and the global code must be emptied. A code left behind would join CR1 to a
    // store that does not have it.
    EXPECT_TRUE(setup->cashRegisterTextField()->text().isEmpty());
    EXPECT_TRUE(GlobalsRetail::cashRegisterCode().isEmpty());
    EXPECT_FALSE(setup->doneButton()->isEnabled());
    EXPECT_EQ(setup->presentSelectionPopoverForTextField(setup->cashRegisterTextField()), nullptr);
    // The handler is called directly, past the disabled button, to show that it checks the two
    // choices itself.
    setup->didDoneButtonTapped(nullptr);
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), nullptr) << "Done needs both";

    // The third choice, S2 with CR7, is the one that completes. The session must carry these
    // values and nothing of the earlier picks.
    storeList = setup->presentSelectionPopoverForTextField(setup->storeTextField());
    storeList->didSelectRow(1); // S2
    registerList = setup->presentSelectionPopoverForTextField(setup->cashRegisterTextField());
    ASSERT_NE(registerList, nullptr);
    registerList->didSelectRow(0);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(setup->doneButton()->isEnabled());
    setup->doneButton()->click();
    GuiTestApplication::processEvents();

    const auto attendance = GlobalsDelegateObject::currentAttendance();
    ASSERT_NE(attendance, nullptr);
    EXPECT_EQ(attendance->iuser(), QStringLiteral("maria"));
    EXPECT_EQ(attendance->store(), QStringLiteral("S2"));
    EXPECT_EQ(GlobalsRetail::cashRegisterCode(), QStringLiteral("CR7"));
    EXPECT_NE(qobject_cast<AppMainRTViewController*>(startup->appMainViewController()), nullptr);
    EXPECT_EQ(RemoteSetupIpad::getInitialStoreCodeForPda(), QStringLiteral("S2"))
        << "the next start logs in to the chosen store without asking again";
}

// A scanner's burst on the first login's store list (its search has the keys) or on the screen itself is
// refused with words, in the screen's language: the search keeps what was typed by hand and lists the
// stores as before.
TEST_F(LoginRTTest, ABurstOnTheFirstLoginsStoreListIsRefusedWithWords)
{
    addUser(QStringLiteral("maria"), 2);
    addStore(QStringLiteral("S1"), QStringLiteral("Athens"));
    addStore(QStringLiteral("S2"), QStringLiteral("Patras"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S1"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S2"));
    GlobalsDelegateObject::applyCashRegisterCode(QString());
    markDeviceInitialised();
    UserLoginRTViewController* login = startupLogin();
    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
    LoginSetupViewController* setup = setupScreen();
    ASSERT_NE(setup, nullptr);
    // Four rounds run on one setup screen: each language with the store list open and then without
    // it.
    for (const char* language : {"el", "en"}) {
        for (const bool onList : {true, false}) {
            SCOPED_TRACE(std::string(language) + (onList ? " on the store list" : " on the screen"));
            // The language changes while the setup screen is open, so the refusal must use the
            // language of the moment and not the one the screen was built in.
            Language::setCurrentLanguage(QString::fromLatin1(language));
            ModelDataPickerTableViewController* storeList = nullptr;
            if (onList) {
                ASSERT_TRUE(Taps::tap(setup->storeTextField()));
                storeList = qobject_cast<ModelDataPickerTableViewController*>(
                    TopContainerViewController::visibleContainers().last()->containerXLNViewController());
                ASSERT_NE(storeList, nullptr);
                ASSERT_TRUE(Taps::tap(storeList->searchTextField()));
                // Keys go to the widget with the focus. Without this check the burst might miss
                // the search field, and the field would be empty for the wrong reason.
                ASSERT_EQ(QApplication::focusWidget(), storeList->searchTextField());
            }
            Taps::scan(QStringLiteral("Ab12Cd34"));
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1) << "the burst was taken without a word";
            EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleScanRefused"));
            EXPECT_EQ(alerts.first().message, Language::translate(QStringLiteral("alertMessageScanNotHere")));
            // The line above compares two results of the same lookup, which could agree even for a
            // missing text. This one proves that the text exists in the language.
            EXPECT_TRUE(Language::hasKey(QStringLiteral("alertMessageScanNotHere"), QString::fromLatin1(language)));
            // Enter has to close the alert, so that the next round begins with none and its count
            // of 1 holds.
            Taps::pressKey(Qt::Key_Return);
            EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << "Enter left the word up";
            if (storeList) {
                // No character of the burst may stay in the search, not even those that came
                // before it was recognised as a scan.
                EXPECT_TRUE(storeList->searchTextField()->text().isEmpty())
                    << storeList->searchTextField()->text().toStdString();
                // Both stores are listed again, so the burst did not remain as a filter either.
                EXPECT_EQ(storeList->modelResultsMutableArray().size(), 2);
                // The search must still accept keys after the refusal, without a new tap on the
                // field.
                Taps::typeByHand(QStringLiteral("Pa"), 60);
                EXPECT_EQ(storeList->searchTextField()->text(), QStringLiteral("Pa")) << "the hand's keys went elsewhere";
                storeList->didSelectRow(0);
                GuiTestApplication::processEvents();
            }
            // This holds after the pick above too: a store without a register logs nobody in.
            EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), nullptr);
        }
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
}

TEST_F(LoginRTTest, UserWithoutStoresCannotComplete)
{
    // No store is linked to this user, so the picker has nothing to offer and returns nullptr, and
    // Done can never become enabled.
    addUser(QStringLiteral("maria"), 2);
    UserLoginRTViewController* login = startupLogin();
    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
    LoginSetupViewController* setup = setupScreen();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->presentSelectionPopoverForTextField(setup->storeTextField()), nullptr);
    EXPECT_FALSE(setup->doneButton()->isEnabled());
}

TEST_F(LoginRTTest, InformationLineNamesStoreAndRegister)
{
    addStore(QStringLiteral("S1"), QStringLiteral("Athens"));
    // S9 exists but has an empty name, which is a different case from S404, which is not in the
    // table at all.
    addStore(QStringLiteral("S9"), QString());
    // The register's name beside its code, as every other screen names it; a register without one, the code.
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr) VALUES ('S1', 'CR1', 'Till 1'), "
             "('S1', 'CR2', '')");
    // The name in brackets is looked up by store and register together: CR1 is "Till 1" in S1, but
    // under S9 its code stands alone. Without a store the line is empty, even when a register is
    // set.
    struct Case {
        const char* store;
        const char* cashRegister;
        const char* text;
    } cases[] = {
        {"S1", "CR1", "Athens - CR:CR1 (Till 1)"},
        {"S1", "CR2", "Athens - CR:CR2"},
        {"S1", "", "Athens"},
        {"S9", "CR1", "CR:CR1"},
        {"S404", "CR1", "CR:CR1"},
        {"", "CR1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.store) + "/" + c.cashRegister);
        GlobalsDelegateObject::applyCashRegisterCode(QString::fromLatin1(c.cashRegister));
        EXPECT_EQ(UserLoginRTViewController::loginInfoTextForStoreCode(QString::fromLatin1(c.store)),
                  QString::fromLatin1(c.text));
    }
}


// The login grows with the screen: on 1920x1080 its fields, button and their text are larger than on
// 1024x768 by much the same measure as the screen, not a small card in the middle of an empty screen.
TEST_F(LoginRTTest, TheLoginGrowsWithTheScreen)
{
    // Sizes and fonts are kept apart, because a field can grow while its text stays small.
    struct Measure {
        QSize button;
        QSize field;
        qreal fontSize = 0;
        qreal buttonFontSize = 0;
    };
    QList<Measure> measured;
    // The comparison below takes the first size as the smaller screen and the second as the larger
    // one.
    for (const QSize& size : FitCheck::screenSizes()) {
        window->resize(size);
        UserLoginRTViewController* login = startupLogin();
        ASSERT_TRUE(login);
        GuiTestApplication::processEvents();
        login->loginButton()->repaint(); // a button fits its font as it paints
        // QFontInfo reports the font that is really used, which can differ from the one requested.
        measured.append({login->loginButton()->size(), login->userNameTextField()->size(),
                         QFontInfo(login->userNameTextField()->font()).pointSizeF(),
                         QFontInfo(login->loginButton()->font()).pointSizeF()});
        // The next round must build its login at the new size, so this one is deleted and the
        // pointer nulled before startupLogin runs again.
        delete startup;
        startup = nullptr;
        GuiTestApplication::processEvents();
    }
    ASSERT_EQ(measured.size(), 2);
    // The whole-number product comes before the division: a width of 200 requires 260. The factor
    // 1.3 lies a little under the growth in height, 1080 / 768, about 1.4, which leaves room for
    // rounding.
    EXPECT_GE(measured[1].button.width(), measured[0].button.width() * 13 / 10);
    EXPECT_GE(measured[1].button.height(), measured[0].button.height() * 13 / 10);
    EXPECT_GE(measured[1].field.width(), measured[0].field.width() * 13 / 10);
    EXPECT_GE(measured[1].field.height(), measured[0].field.height() * 13 / 10);
    EXPECT_GE(measured[1].fontSize, measured[0].fontSize * 1.3);
    EXPECT_GE(measured[1].buttonFontSize, measured[0].buttonFontSize * 1.3);
    // The window is put back to the smaller size, because the loop left it at the last one.
    window->resize(1024, 768);
}

TEST_F(LoginRTTest, LoginAndTheFirstLoginChoiceReadWhole)
{
    addUser(QStringLiteral("maria"), 2);
    // A long Greek name gives the fields more text to hold than the short names of the other
    // tests.
    addStore(QStringLiteral("S1"), QStringLiteral("Κεντρικό κατάστημα Αθηνών"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S1"));
    addRegister(QStringLiteral("S1"), QStringLiteral("CR1"), QStringLiteral("Ταμείο 1"));
    markDeviceInitialised();
    auto takeDown = [&] {
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        // The default delegate is cleared before the start-up screen is deleted, in case it points
        // to that screen.
        AlertControllerMethods::setDefaultDelegate(nullptr);
        delete startup;
        startup = nullptr;
        // Ends the session a round may have left, so that the next round begins at the login
        // again.
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    };
    QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("login"), [&]() -> QWidget* {
        startupLogin();
        return window.get();
    }, takeDown);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // With no register and no default store, the login in the second pass leads to the setup
    // screen and not to the main screen.
    GlobalsDelegateObject::applyCashRegisterCode(QString());
    problems = FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("firstLoginChoice"), [&]() -> QWidget* {
        UserLoginRTViewController* login = startupLogin();
        // The take-down removes the login after each round, so every build has to log in again to
        // reach the choice.
        typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
        GuiTestApplication::processEvents();
        // Without this check a login that stopped earlier would be measured in place of the
        // choice, and the test would pass.
        EXPECT_NE(setupScreen(), nullptr);
        return window.get();
    }, takeDown);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The guard's refusal with its road beside OK, and the manager's login it opens over the screen, read whole
// in both languages and sizes.
TEST_F(LoginRTTest, TheClockRefusalAndTheManagersLoginItOffersReadWhole)
{
    addStore(QStringLiteral("S1"), QStringLiteral("Κεντρικό κατάστημα Αθηνών"));
    addRegister(QStringLiteral("S1"), QStringLiteral("CR1"), QStringLiteral("Ταμείο 1"));
    markDeviceInitialised();
    // A document noted as issued tomorrow puts the device's clock behind the last one, which is
    // the state the refusal is about.
    DocumentClock::noteIssued(QDateTime::currentDateTime().addDays(1));
    // What lies on top goes first: alerts, then containers, then the start-up screen below them.
    auto takeDown = [&] {
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        delete startup;
        startup = nullptr;
    };
    QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("clockRefusal"), [&]() -> QWidget* {
        showStartup();
        const auto* alert = AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            DocumentClock::heldError(), QStringLiteral("alertTitleError"), startup);
        // The alert must be of the kind with a second button. A plain OK would also fit and would
        // hide that the way out is gone.
        EXPECT_EQ(alert ? alert->alertType() : 0, int(AlertControllerMethods::KindOKWithRoad)) << "no road offered";
        // The sheet alone is examined, not the window behind it.
        return alert ? Taps::topSheet() : nullptr;
    }, takeDown);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    problems = FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("clockManagerLogin"), [&]() -> QWidget* {
        showStartup();
        // The manager's login is opened directly and not through the alert's button, so this pass
        // depends on its layout alone.
        ClockManagerLoginViewController::presentOver(startup);
        return Taps::topSheet();
    }, takeDown);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    // The clock's mark is global; left a day ahead, it would hold up documents in later tests.
    DocumentClock::reset();
}

} // namespace

// The first login's Done is faded until a store and its register are chosen: a tap on it says which is
// missing, in the screen's language, and logs nobody in.
TEST_F(LoginRTTest, TheFadedDoneOfTheFirstLoginSaysWhatIsMissing)
{
    addUser(QStringLiteral("maria"), 2);
    addStore(QStringLiteral("S1"), QStringLiteral("Athens"));
    // S3 has no register here. The test picks S1, whose register exists, so what is missing after
    // the store is the choice and not the register.
    addStore(QStringLiteral("S3"), QStringLiteral("Volos"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S1"));
    addUserStore(QStringLiteral("maria"), QStringLiteral("S3"));
    addRegister(QStringLiteral("S1"), QStringLiteral("CR1"), QStringLiteral("Register 1"));
    GlobalsDelegateObject::applyCashRegisterCode(QString());
    markDeviceInitialised();

    UserLoginRTViewController* login = startupLogin();
    typeCredentials(login, QStringLiteral("maria"), QStringLiteral("pw"));
    LoginSetupViewController* setup = setupScreen();
    ASSERT_NE(setup, nullptr);
    // Runs the tap in both languages and expects the same message key in each. An assertion that
    // fails inside it leaves the lambda, not the test.
    const auto tapDone = [&](const char* message) {
        for (const char* language : {"el", "en"}) {
            SCOPED_TRACE(std::string(message) + " " + language);
            Language::setCurrentLanguage(QString::fromLatin1(language));
            // Checked before each tap, since an enabled button would carry out the login and not
            // explain itself.
            ASSERT_FALSE(setup->doneButton()->isEnabled());
            ASSERT_TRUE(Taps::tap(setup->doneButton()));
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().message, Language::translate(QString::fromLatin1(message)));
            // The alert is answered each time, so the next language starts without one and must
            // again show exactly one.
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), nullptr);
        }
    };
    // With both choices missing the store is named first, because the registers offered depend on
    // it.
    tapDone("alertMessageChooseStoreFirst");
    auto* storeList = setup->presentSelectionPopoverForTextField(setup->storeTextField());
    ASSERT_NE(storeList, nullptr);
    storeList->didSelectRow(0); // S1
    GuiTestApplication::processEvents();
    // Now that the store is chosen, the same tap must name the register.
    tapDone("alertMessageChooseCashRegisterFirst");
    Language::setCurrentLanguage(QStringLiteral("el"));
}
