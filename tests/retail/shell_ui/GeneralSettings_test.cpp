/*
 * Drives the general settings screen with mouse clicks and checks what each click leaves behind:
 * the live state, the stored value and the text shown. Each test logs a user in, shows the main
 * screen and opens the settings from its menu, because the menu lists them by the user's right.
 * The terminal and printer counts come from set-up files, so those files are removed around each
 * test and written before the screen is built where a count matters. The last test builds the same
 * screens again to look for clipped text.
 */
#include "ShellUiFixture.h"
#include "support/FitCheck.h"

#include "app/GlobalsDelegateObject.h"
#include "app/IdleTimeMonitor.h"
#include "core/Language.h"
#include "core/PropertyList.h"
#include "core/SettingsBundle.h"
#include "records/Attendance.h"
#include "retail/checkout/SetupPos.h"
#include "retail/checkout/ui/PosSetupViewController.h"
#include "retail/print/SetupPrinters.h"
#include "retail/print/ui/PrinterSetupViewController.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "settings/GeneralSettingsViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationBar.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/MenuItem.h"
#include "ui/controls/MenuViewController.h"

#include <QFile>
#include <QTest>

namespace {

class GeneralSettingsTest : public ShellUiTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the users and the database statement below need
        // what it prepares.
        ShellUiTest::SetUp();
        QFile::remove(SetupPos::setupPosPath());
        QFile::remove(SetupPrinters::setupPrintersPath());
        addUser(QStringLiteral("cashier"), 2);
        addUser(QStringLiteral("manager"), 2);
        // Both users have type 2 and differ in this flag alone, so a different outcome for them
        // comes from the right and not from the type.
        db->exec(QStringLiteral("UPDATE iuser SET edit_device_setup = 1 WHERE code = 'manager'"));
    }
    void TearDown() override
    {
        // Containers are closed and their events run before the base tear-down, while the
        // fixture's window is still there.
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
        // The language is global. An assertion that fails while English is on ends its test early,
        // so the reset belongs here and not in the test.
        Language::setCurrentLanguage(QStringLiteral("el"));
        QFile::remove(SetupPos::setupPosPath());
        QFile::remove(SetupPrinters::setupPrintersPath());
        ShellUiTest::TearDown();
    }
    // Goes round the login screen and its password: an attendance for store S1 is made current
    // directly. It must run before showMain, so that the main screen is built for this user.
    static void login(const QString& iuser)
    {
        auto attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(iuser);
        attendance->setStore(QStringLiteral("S1"));
        GlobalsDelegateObject::applyLoginAttendance(attendance, true);
    }
    // The screen becomes a child of the fixture's window and fills it. Each caller deletes it,
    // which takes it out of the window before the next one is shown.
    AppMainRTViewController* showMain()
    {
        auto* main = newFromXib<AppMainRTViewController>();
        main->setParent(window.get());
        main->setGeometry(window->rect());
        main->show();
        GuiTestApplication::processEvents();
        return main;
    }
    // The settings as the manager opens them from the main screen's tile.
    GeneralSettingsViewController* openFromMain(AppMainRTViewController* main)
    {
        // Searches the visible items alone, so a user without the right gets nullptr here, the
        // same answer as for a menu that has no such item.
        MenuViewController* menu = main->menuViewController();
        for (const auto& item : menu->visibleMenuItems()) {
            if (item->itemId == QStringLiteral("generalSettings")) {
                EXPECT_TRUE(menu->openMenuItem(item));
                GuiTestApplication::processEvents();
                // The item's controller is a navigation stack and the settings are its root. Both
                // casts give nullptr on another type, so a changed structure shows up as a missing
                // screen.
                auto* stack = qobject_cast<XLNNavigationController*>(item->mainViewController);
                return stack ? qobject_cast<GeneralSettingsViewController*>(stack->rootViewController()) : nullptr;
            }
        }
        return nullptr;
    }
    static XLNButton* button(QWidget* screen, const char* name)
    {
        auto* b = screen->findChild<XLNButton*>(QString::fromLatin1(name));
        // A missing button is reported by its object name, and the null pointer goes back to the
        // caller. The tap helper checks for it before clicking.
        EXPECT_TRUE(b) << name;
        return b;
    }
    static void tap(QWidget* w)
    {
        // A click on a hidden or disabled widget would do nothing and could let a test pass, so it
        // counts as a failure. The assertion leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(w && w->isVisible() && w->isEnabled());
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        GuiTestApplication::processEvents();
    }
    // The entry has status 1 and is active, which makes the terminal row read 1. Call this before
    // the settings are opened.
    static void writeOneActiveTerminal()
    {
        ASSERT_TRUE(SetupPos::updatePlistWithPosArray(SetupPos::PosArray{QVariantMap{
            {"type", "Counter"}, {"payway", "02"}, {"currency", "978"}, {"ip", "10.0.0.1"}, {"port", "4000"},
            {"timeoutInterval", "30"}, {"status", 1}, {"active", true}}}));
    }
};

} // namespace

TEST_F(GeneralSettingsTest, OnlyAUserWithTheRightFindsTheSettingsAndTheyFillTheWindow)
{
    for (const auto& [user, listed] : {std::pair{QStringLiteral("cashier"), false},
                                       std::pair{QStringLiteral("manager"), true}}) {
        SCOPED_TRACE(user.toStdString());
        login(user);
        AppMainRTViewController* main = showMain();
        GeneralSettingsViewController* settings = openFromMain(main);
        // One check covers both users: the cashier must get nullptr and the manager a screen.
        EXPECT_EQ(settings != nullptr, listed);
        if (settings) {
            TopContainerViewController* container = settings->topContainerViewController();
            ASSERT_TRUE(container);
            EXPECT_EQ(container->panel()->size(), window->size());
            // One bar: the settings' own title and the way home.
            EXPECT_EQ(settings->xlnNavigationItem()->titleKey(), QStringLiteral("labelGeneralSettings"));
            EXPECT_EQ(settings->xlnNavigationItem()->leftImageName(), QStringLiteral("homeIcon"));
            // The outer stack's own item must be empty, or its bar would appear above the one of
            // the settings.
            EXPECT_TRUE(settings->xlnNavigationController()->xlnNavigationItem()->isEmpty());
            tap(settings->leftBarButton());
            EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());
        }
        // Removed inside the loop, so the manager's round starts with a main screen of its own and
        // not over the cashier's.
        delete main;
    }
}

TEST_F(GeneralSettingsTest, LanguageLockAndIdleMinutesApplyAndAreKeptAtOnce)
{
    login(QStringLiteral("manager"));
    // The stored flag and the live flag are set separately. With both on, the tap on off has
    // something to change in each.
    SettingsBundle::writeToSettingsValueForKey(true, GlobalsDelegateObject::PinSecurityActiveKey);
    GlobalsDelegateObject::setPinSecurityActive(true);
    // Starting from 5 minutes, one tap up has to give 10.
    SettingsBundle::writeToSettingsValueForKey(5, IdleTimeMonitor::IdleTimeMinutesKey);
    IdleTimeMonitor idle;
    idle.start();
    AppMainRTViewController* main = showMain();
    GeneralSettingsViewController* settings = openFromMain(main);
    ASSERT_TRUE(settings);

    // English at once: this screen, the main screen under it, and the file for the next start.
    tap(button(settings, "languageEnglish"));
    // Three places are checked because each could lag behind: the language in use, the stored
    // choice and the title already drawn.
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(SettingsBundle::readFromSettingsValueForKey("LanguageSelection").toString(), QStringLiteral("en"));
    EXPECT_EQ(settings->navigationBar()->titleLabel()->text(), QStringLiteral("Settings"));
    EXPECT_TRUE(button(settings, "languageEnglish")->isChecked());
    EXPECT_FALSE(button(settings, "languageGreek")->isChecked());
    tap(button(settings, "languageGreek"));
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("el"));
    EXPECT_EQ(settings->navigationBar()->titleLabel()->text(), Language::translate("labelGeneralSettings"));

    tap(button(settings, "pinLockOff"));
    EXPECT_FALSE(GlobalsDelegateObject::isPinSecurityActive());
    EXPECT_FALSE(SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey).toBool());
    tap(button(settings, "pinLockOn"));
    EXPECT_TRUE(GlobalsDelegateObject::isPinSecurityActive());
    EXPECT_TRUE(SettingsBundle::readFromSettingsValueForKey(GlobalsDelegateObject::PinSecurityActiveKey).toBool());

    // The idle watch counts the new limit from the tap on; "never" stops it.
    auto* value = settings->findChild<XLNLabel*>("idleMinutesValue");
    ASSERT_TRUE(value);
    tap(button(settings, "idleMinutesUp"));
    EXPECT_EQ(IdleTimeMonitor::idleTimeMinutes(), 10);
    // The monitor was started with 5 minutes and is not restarted here, so 600000 ms shows that it
    // took the new limit while running.
    EXPECT_EQ(idle.idleIntervalMs(), 10 * 60 * 1000);
    EXPECT_TRUE(idle.isCounting());
    EXPECT_EQ(value->text(), Language::translate("labelSettingsMinutes").arg(10));
    // Five taps must lead from 10 to 0. The tap helper requires an enabled button each time, so a
    // shorter scale fails at a tap and a longer one at the zero check below.
    for (int i = 0; i < 5; ++i)
        tap(button(settings, "idleMinutesDown"));
    EXPECT_EQ(IdleTimeMonitor::idleTimeMinutes(), 0);
    EXPECT_FALSE(idle.isCounting());
    EXPECT_EQ(value->text(), Language::translate("labelSettingsIdleNever"));
    EXPECT_FALSE(button(settings, "idleMinutesDown")->isEnabled());
    // A hand-written value between two steps moves to the next step.
    SettingsBundle::writeToSettingsValueForKey(7, IdleTimeMonitor::IdleTimeMinutesKey);
    // The 7 was written behind the screen's back, while it still showed the text for 0. Reaching
    // 10 shows that the tap starts from the stored value.
    tap(button(settings, "idleMinutesUp"));
    EXPECT_EQ(IdleTimeMonitor::idleTimeMinutes(), 10);
    delete main;
}

TEST_F(GeneralSettingsTest, TerminalAndPrinterPagesOpenFromTheirRowsAndLeadBack)
{
    writeOneActiveTerminal();
    login(QStringLiteral("manager"));
    AppMainRTViewController* main = showMain();
    GeneralSettingsViewController* settings = openFromMain(main);
    ASSERT_TRUE(settings);
    XLNNavigationController* stack = settings->xlnNavigationController();
    // Row 0 is the terminals and row 1 the printers. The fit test below passes the same indexes to
    // openPage.
    ASSERT_EQ(settings->pageButtons().size(), 2);
    auto* terminals = settings->pageButtons().at(0);
    EXPECT_EQ(terminals->findChild<XLNLabel*>("pageValue")->text(), "1 " + Language::translate("labelSelected"));
    // SetUp removed the printers' file and nothing wrote a new one, hence 0.
    EXPECT_EQ(settings->pageButtons().at(1)->findChild<XLNLabel*>("pageValue")->text(),
              "0 " + Language::translate("labelPrintersSelected"));

    tap(terminals);
    auto* page = qobject_cast<PosSetupViewController*>(stack->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->leftBarButton()->text(), Language::translate("labelGeneralSettings"));
    // A change not saved: Back asks first, and No stays.
    ASSERT_EQ(page->posRows().size(), 1);
    // This tap changes the selection without saving it, which is what makes Back ask.
    tap(page->posRows().first()->selectButton());
    tap(page->leftBarButton());
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().messageKey, QStringLiteral("alertMessageDiscardSettings"));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
    GuiTestApplication::processEvents();
    // After No the same page object is still on top, so the pointer stays usable for the second
    // try, and that try must ask again.
    EXPECT_EQ(stack->topViewController(), page);
    tap(page->leftBarButton());
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    GuiTestApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), settings);
    // The file was not touched: still one active terminal.
    EXPECT_EQ(terminals->findChild<XLNLabel*>("pageValue")->text(), "1 " + Language::translate("labelSelected"));

    tap(settings->pageButtons().at(1));
    auto* printers = qobject_cast<PrinterSetupViewController*>(stack->topViewController());
    ASSERT_TRUE(printers);
    // Nothing was changed on this page, so Back must return at once, without the question.
    tap(printers->leftBarButton());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(stack->topViewController(), settings);
    delete main;
}

TEST_F(GeneralSettingsTest, SettingsAndTheirPagesFitInBothLanguagesAtBothSizes)
{
    writeOneActiveTerminal();
    login(QStringLiteral("manager"));
    AppMainRTViewController* main = nullptr;
    GeneralSettingsViewController* settings = nullptr;
    // Page -1 stands for the settings themselves; 0 and 1 open the page of that row on top of
    // them.
    for (int page = -1; page < 2; ++page) {
        const QString name = page < 0 ? QStringLiteral("settings")
                                      : page == 0 ? QStringLiteral("settings-terminals") : QStringLiteral("settings-printers");
        const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
            window.get(), name,
            [&]() -> QWidget* {
                // Both pointers live outside the callbacks: the first callback builds the screens
                // and the second deletes the same main screen, so each round has a fresh one.
                main = showMain();
                settings = openFromMain(main);
                EXPECT_TRUE(settings);
                if (settings && page >= 0)
                    settings->openPage(page);
                GuiTestApplication::processEvents();
                // The whole window is handed over, so the bar and anything else around the page
                // are examined too.
                return window.get();
            },
            [&] {
                // The containers go before the main screen from which they were opened.
                for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                    c->dismissWithReturnedObject();
                delete main;
                GuiTestApplication::processEvents();
            });
        EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    }
}
