/*
 * Drives the main retail screen, AppMainRTViewController, through its user badge, its menu and its
 * layout inside the fixture's window. A test that needs a user first seeds rows for the user, the
 * shift and the opening, then calls firstLogin and only then showMain, so the screen is built from
 * state that already exists. Updates are awaited with processEvents before anything is checked.
 * The tests delete the screen themselves, while its parent window is still there. The two
 * text-fitting tests hand FitCheck one callback that builds and measures the screen and another
 * that deletes it.
 */
#include "ShellUiFixture.h"
#include "support/FitCheck.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "db/PersistentRecord.h"
#include "records/Attendance.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/MenuItem.h"
#include "ui/controls/MenuViewController.h"

namespace {

class MainScreenTest : public ShellUiTest {
protected:
    // Builds the screen as a child of the fixture's window and gives it the window's size at that
    // moment, so a test that wants another size resizes the window first. The caller deletes the
    // result.
    AppMainRTViewController* showMain()
    {
        auto* main = newFromXib<AppMainRTViewController>();
        // setParent() hides a QWidget, so show() has to come after it.
        main->setParent(window.get());
        main->setGeometry(window->rect());
        main->show();
        GuiTestApplication::processEvents();
        return main;
    }
    // The first login of a user in S1: a login attendance only made in memory, as the login screen hands it.
    static void firstLogin(const QString& iuser)
    {
        auto attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(iuser);
        attendance->setStore(QStringLiteral("S1"));
        GlobalsDelegateObject::applyLoginAttendance(attendance, true);
    }
};

// Each row logs in U1 and varies only whose shift and opening are in the database. In the third
// row the register is open, yet U1 still gets NotOpenedColorName, because both the shift and the
// opening belong to A.
TEST_F(MainScreenTest, BadgeTellsWhetherTheUserWorksOnTheOpenRegister)
{
    struct Case {
        const char* name;
        const char* openingOf;    // nullptr: no opening
        const char* attendanceOf; // open cashier shift; nullptr: none
        QString color;
    } cases[] = {
        {"no opening", nullptr, nullptr, AppMainRTViewController::NotOpenedColorName},
        {"own opening", "U1", "U1", AppMainRTViewController::CashierColorName},
        {"another cashier's opening", "A", "A", AppMainRTViewController::NotOpenedColorName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts on a new database and window, so the shift and opening of one row
        // cannot colour the badge of the next. The first pass discards the fixture that gtest has
        // just set up, and gtest tears down the last one.
        TearDown();
        SetUp();
        addUser(QStringLiteral("U1"), 2, QStringLiteral("pw"), QStringLiteral("Maria Papa"));
        // A nullptr means that no row is inserted at all, which is not the same as a row with an
        // empty user.
        if (c.attendanceOf)
            addCashierAttendance(1, QString::fromLatin1(c.attendanceOf));
        if (c.openingOf)
            addOpening(10, QString::fromLatin1(c.openingOf));
        firstLogin(QStringLiteral("U1"));
        AppMainRTViewController* main = showMain();
        EXPECT_EQ(main->userLabel()->text(), QStringLiteral("Maria Papa"));
        EXPECT_EQ(main->userImageColorName(), c.color);
        // Deleted here because the next pass starts with TearDown, which destroys the parent
        // window.
        delete main;
    }
}

// One screen object lives through the whole test, so each colour change has to come from the
// change in the globals and not from building the screen again. The opening is taken away, put
// back, and then the user is removed.
TEST_F(MainScreenTest, BadgeFollowsTheOpeningWithoutReload)
{
    addUser(QStringLiteral("U1"), 2);
    addCashierAttendance(1, QStringLiteral("U1"));
    addOpening(10, QStringLiteral("U1"));
    firstLogin(QStringLiteral("U1"));
    AppMainRTViewController* main = showMain();
    // The starting colour must be the cashier's, or the change to NotOpenedColorName further down
    // would prove nothing.
    ASSERT_EQ(main->userImageColorName(), AppMainRTViewController::CashierColorName);
    // Kept so that the same opening can be applied again after it has been replaced by nullptr.
    const auto opening = GlobalsRetail::activePosTranMaster();

    GlobalsRetail::applyPosTranMaster(nullptr); // the register was closed
    GuiTestApplication::processEvents();
    EXPECT_EQ(main->userImageColorName(), AppMainRTViewController::NotOpenedColorName);

    GlobalsRetail::applyPosTranMaster(opening);
    GuiTestApplication::processEvents();
    EXPECT_EQ(main->userImageColorName(), AppMainRTViewController::CashierColorName);

    // The opening is still applied at this point, so the colour falls back only because the user
    // is gone: an open register alone is not enough.
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, true); // the user logged out
    GuiTestApplication::processEvents();
    EXPECT_EQ(main->userImageColorName(), AppMainRTViewController::NotOpenedColorName);
    delete main;
}

// No user is added or logged in, so this also shows that the badge can be clicked and leads to the
// cashier start-up without a login.
TEST_F(MainScreenTest, BadgeOpensTheCashierStartUp)
{
    AppMainRTViewController* main = showMain();
    main->usersButton()->click();
    GuiTestApplication::processEvents();
    // An empty list must stop the test here, because last() below needs at least one element.
    ASSERT_FALSE(TopContainerViewController::visibleContainers().isEmpty());
    EXPECT_NE(qobject_cast<UserStartupRTViewController*>(
                  TopContainerViewController::visibleContainers().last()->containerXLNViewController()),
              nullptr);
    delete main;
}

// Calls the main screen's two menu callbacks directly with a hand-made MenuItem, so the result
// does not depend on which entries the menu lists. A screen with no bar items receives the menu
// label as its title and a Close item with the home image on the left; a screen that brings its
// own item is left as it was.
TEST_F(MainScreenTest, MenuScreensWithoutBarItemsGetTitleAndHome)
{
    AppMainRTViewController* main = showMain();
    ASSERT_NE(main->menuViewController(), nullptr);
    EXPECT_EQ(main->menuViewController()->mainMenuType(), 3);

    // topContainer is the answer expected from the first callback and has no effect on the bar:
    // "pushed" has false there and still gets the title and the home item, just as "bare screen"
    // does. Only ownItem decides about the bar.
    struct Case {
        const char* name;
        bool ownItem;
        bool topContainer;
    } cases[] = {{"bare screen", false, true}, {"screen with its own item", true, true}, {"pushed", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = newFromXib<XLNViewController>();
        // The item goes on the right, while the checks look at the title and the left side. One
        // item anywhere in the bar is therefore shown to hold back both.
        if (c.ownItem)
            screen->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                                QStringLiteral("buttonDone"));
        // The screen is already presented from main when the callbacks run, as they work on a
        // screen that is open.
        TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::Medium, main);
        MenuItem item;
        item.menuLabel = QStringLiteral("labelDocumentSequence");
        item.topContainer = c.topContainer;
        item.mainViewController = screen;
        EXPECT_EQ(main->shouldSelectMenuItemFromCollectionViewAtIndexPath(&item, nullptr, {0, 0}), c.topContainer);
        main->didOpenMenuItemFromViewController(&item, main->menuViewController());
        XLNNavigationItem* navigation = screen->xlnNavigationItem();
        if (c.ownItem) {
            EXPECT_TRUE(navigation->titleKey().isEmpty());
            EXPECT_EQ(navigation->leftNavigationItemType(), XLNNavigationItem::NoItem);
        } else {
            EXPECT_EQ(navigation->titleKey(), QStringLiteral("labelDocumentSequence"));
            EXPECT_EQ(navigation->leftNavigationItemType(), int(XLNNavigationItem::Close));
            EXPECT_EQ(navigation->leftImageName(), QStringLiteral("homeIcon"));
        }
    }
    delete main;
}

// The fiscal running numbers and the device's settings (printers and card terminals among them) are changed only by a user who
// holds that right.
TEST_F(MainScreenTest, NumberingAndDeviceSetupAreListedOnlyForAUserWithTheRight)
{
    addUser(QStringLiteral("cashier"), 2);
    addUser(QStringLiteral("manager"), 2);
    // Both users have type 2, so these two columns are the only difference that can explain a
    // different menu.
    db->exec(QStringLiteral("UPDATE iuser SET edit_document_sequence = 1, edit_device_setup = 1 WHERE code = 'manager'"));
    for (const auto& [user, listed] : {std::pair{QStringLiteral("cashier"), false},
                                       std::pair{QStringLiteral("manager"), true}}) {
        SCOPED_TRACE(user.toStdString());
        firstLogin(user);
        // The screen is built again after each login, so the list that is read belongs to the user
        // who has just logged in.
        AppMainRTViewController* main = showMain();
        QStringList found;
        for (const auto& item : main->menuViewController()->visibleMenuItems())
            found << item->itemId;
        // Both ids must be present for the manager and both absent for the cashier; the id is
        // printed on failure because the loop shares one check.
        for (const char* id : {"documentSequence", "generalSettings"})
            EXPECT_EQ(found.contains(QString::fromLatin1(id)), listed) << id;
        delete main;
    }
}

// Walks the whole menu of a logged-in user who has no opening. An entry may end in two ways:
// openMenuItem returns true and its screen is closed again, or it returns false and exactly one
// alert with a known message explains why.
TEST_F(MainScreenTest, EveryMenuEntryOpensOrSaysItIsNotAvailable)
{
    addUser(QStringLiteral("U1"), 2);
    firstLogin(QStringLiteral("U1"));
    AppMainRTViewController* main = showMain();
    MenuViewController* menu = main->menuViewController();
    // With an empty menu the loop would check nothing and the test would still pass.
    ASSERT_FALSE(menu->visibleMenuItems().isEmpty());
    for (const auto& item : menu->visibleMenuItems()) {
        SCOPED_TRACE(item->itemId.toStdString());
        const bool opened = menu->openMenuItem(item);
        GuiTestApplication::processEvents();
        if (opened) {
            // Whatever the entry opened is closed before the next one is tried, so each entry
            // starts from the bare main screen.
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->containerXLNViewController()->closeVC();
        } else {
            const auto alerts = AlertControllerMethods::visibleAlerts();
            // Counts on the alert of the previous refused entry having been answered; one left
            // open would make this 2.
            ASSERT_EQ(alerts.size(), 1);
            // Not installed, or refused with its reason (the till needs an open register).
            EXPECT_TRUE(alerts.first().messageKey == QStringLiteral("alertMessageMenuScreenNotAvailable")
                        || alerts.first().messageKey == QStringLiteral("alertMessageNoActivePosTranMaster"))
                << alerts.first().messageKey.toStdString();
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        }
        GuiTestApplication::processEvents();
    }
    delete main;
}

// Opens four of the menu's pages at each screen size and requires the panel to cover the window
// exactly, from (0, 0) to its full size. The shift and the opening are seeded because the till
// refuses to open without an open register.
TEST_F(MainScreenTest, TheTillsPagesFillTheWindowAtBothSizes)
{
    addUser(QStringLiteral("U1"), 2);
    addCashierAttendance(1, QStringLiteral("U1"));
    addOpening(10, QStringLiteral("U1"));
    firstLogin(QStringLiteral("U1"));
    for (const QSize& size : FitCheck::screenSizes()) {
        // Resized before showMain(), which copies the window's rectangle only once.
        window->resize(size);
        AppMainRTViewController* main = showMain();
        MenuViewController* menu = main->menuViewController();
        QStringList opened;
        for (const auto& item : menu->visibleMenuItems()) {
            // Entries outside these four are passed over and make no claim about their size.
            if (!QStringList{"sales", "salesHistory", "storeTransactions", "goodsReceipt"}.contains(item->itemId))
                continue;
            SCOPED_TRACE(item->itemId.toStdString());
            ASSERT_TRUE(menu->openMenuItem(item));
            GuiTestApplication::processEvents();
            const auto containers = TopContainerViewController::visibleContainers();
            ASSERT_EQ(containers.size(), 1);
            EXPECT_EQ(containers.first()->panel()->geometry(), QRect(QPoint(0, 0), size));
            opened << item->itemId;
            // The page is dismissed within the pass, so the next one again finds exactly one
            // container.
            containers.first()->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        }
        // An entry missing from the menu would simply never be visited by the loop. The count of 4
        // catches that, and the message lists the ones that did open.
        EXPECT_EQ(opened.size(), 4) << opened.join(",").toStdString();
        delete main;
    }
    window->resize(1024, 768);
}

TEST_F(MainScreenTest, MainScreenFillsTheWidthWithLargeTilesAndReadsWhole)
{
    addUser(QStringLiteral("U1"), 2, QStringLiteral("pw"), QStringLiteral("Μαρία Παπαδοπούλου"));
    addCashierAttendance(1, QStringLiteral("U1"));
    addOpening(10, QStringLiteral("U1"));
    firstLogin(QStringLiteral("U1"));
    // Shared by both callbacks through capture by reference: the first sets it and the second
    // deletes that same screen before another is built.
    AppMainRTViewController* main = nullptr;
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("main"), [&]() -> QWidget* {
            main = showMain();
            GuiTestApplication::processEvents();
            // Tiles of at least 160 x 140, framed, using most of the width.
            DataPickerCollectionViewController* tiles = main->menuViewController()->mainMenuCollectionView();
            EXPECT_GT(tiles->numberOfItems(), 0);
            int right = 0;
            int bottom = 0;
            for (int i = 0; i < tiles->numberOfItems(); ++i) {
                QWidget* tile = tiles->cellForItemAtIndex(i);
                EXPECT_GE(tile->width(), 160);
                EXPECT_GE(tile->height(), 140);
                // A tile's own coordinates start at its top left corner, so its right and bottom
                // edges are mapped to the window before they are compared. The largest values mark
                // how far the tiles reach as a whole.
                right = qMax(right, tile->mapTo(window.get(), QPoint(tile->width(), 0)).x());
                bottom = qMax(bottom, tile->mapTo(window.get(), QPoint(0, tile->height())).y());
            }
            // Integer arithmetic: in a window 1024 wide the limit is 8192 / 10 = 819, so the
            // rightmost tile must end at 820 or beyond.
            EXPECT_GT(right, window->width() * 8 / 10) << "the tiles fill the width";
            // And the height: not a row over the top 40 % with the rest of the screen empty.
            EXPECT_GT(bottom, window->height() * 8 / 10) << "the tiles fill the height at " << window->width();
            EXPECT_FALSE(main->storeLabel()->text().isEmpty());
            EXPECT_FALSE(main->registerStateLabel()->text().isEmpty());
            EXPECT_FALSE(main->clockLabel()->text().isEmpty());
            return window.get();
        },
        [&] { delete main; });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The manager's top bar with every text long: a store name of many words, the register open in another
// cashier's shift, a long user name. At both sizes and in both languages the store name takes at most two
// lines, the date and time read at a caption's size or more, the badge stays inside the window and nothing
// is cut or drawn over another text.
TEST_F(MainScreenTest, TheTopBarReadsWholeWithLongTextsAtBothSizes)
{
    // OR IGNORE keeps a store row that is already there, so the UPDATE below finds S1 in either
    // case.
    db->exec(QStringLiteral("INSERT OR IGNORE INTO store (code) VALUES ('S1')"));
    db->exec(QStringLiteral("UPDATE store SET descr = ? WHERE code = 'S1'"),
             {QStringLiteral("Κεντρικό Κατάστημα Αθηνών Ερμού και Πραξιτέλους γωνία")});
    // The name was changed by plain SQL, behind the back of the record cache, so cached records
    // are dropped before the screen reads the store.
    PersistentRecord::uncacheAllModels();
    addUser(QStringLiteral("A"), 2, QStringLiteral("pw"), QStringLiteral("Κωνσταντίνα Παπαδοπούλου"));
    addUser(QStringLiteral("M"), 1, QStringLiteral("pw"), QStringLiteral("Αλέξανδρος Χατζηγεωργίου"));
    addCashierAttendance(1, QStringLiteral("A"));
    addOpening(10, QStringLiteral("A"));
    firstLogin(QStringLiteral("M"));
    AppMainRTViewController* main = nullptr;
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), QStringLiteral("main-topbar"), [&]() -> QWidget* {
            main = showMain();
            GuiTestApplication::processEvents();
            const QFontMetrics store(main->storeLabel()->font());
            // Two lines of the label's own font plus 4 pixels to spare. With a line spacing of 20
            // the limit is 44, so a third line, at 60, fails.
            EXPECT_LE(main->storeLabel()->height(), 2 * store.lineSpacing() + 4)
                << "the store name in two lines at most, at " << window->width();
            // QFontInfo reports the font that is really used, not the one asked for, and
            // fittedFont() is measured because the label may draw its text smaller than its set
            // font.
            EXPECT_GE(QFontInfo(main->clockLabel()->fittedFont()).pixelSize(), 16) << "at " << window->width();
            return window.get();
        },
        [&] { delete main; });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
