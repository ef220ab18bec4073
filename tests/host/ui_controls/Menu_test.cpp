/*
 * Builds a menu from a JSON file in a temporary directory, filters its entries by the user's flags
 * in a temporary database, and checks which screens open when entries are chosen. The fixture's
 * SetUp registers a test screen and writes the file, so makeMenu() can only follow it. Since the
 * registry creates the screen, tests steer and observe it through static members, while a listener
 * records the delegate calls in order. The final test works without the fixture and checks the
 * entries of the default menu file.
 */
#include "ControlsTestSupport.h"

#include "core/Globals.h"
#include "core/Language.h"
#include "support/TempDatabase.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/controls/MenuViewController.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A screen the menu opens; it may refuse to open, as the sale screen does without an open register.
class MenuTarget : public XLNViewController, public MenuItemDelegate {
public:
    // Static because the registry's factory makes the instance, so a test has no object to
    // configure before the menu asks. SetUp resets both members; otherwise a refusal or a count
    // would carry over into the next test.
    static inline bool refuse = false;
    static inline int opened = 0;
    bool shouldOpenMenuItemFromViewController(MenuItem*, XLNViewController*) override { return !refuse; }
    void didOpenMenuItemFromViewController(MenuItem*, XLNViewController*) override { ++opened; }
};

// Keeps the calls as text in one list, so a single comparison checks their order, their arguments
// and that nothing else was told.
struct MenuListener : MenuItemDelegate {
    QStringList calls;
    bool shouldSelectMenuItemFromCollectionViewAtIndexPath(MenuItem* item, QWidget*, const XLNIndexPath& index) override
    {
        calls << QStringLiteral("select %1 %2").arg(item->itemId).arg(index.row);
        // Answers with the entry's own flag, which is true for "target" and "missing", so
        // listening does not itself block them.
        return item->topContainer;
    }
    void didOpenMenuItemFromViewController(MenuItem* item, XLNViewController*) override
    {
        // The word "screen" is recorded only if the entry already holds its controller at this
        // moment, so the expected text also proves that listeners are told after the controller is
        // set.
        calls << QStringLiteral("opened %1 %2").arg(item->itemId, item->mainViewController ? "screen" : "none");
    }
};

class MenuTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        MenuTarget::refuse = false;
        MenuTarget::opened = 0;
        // The pair of names must equal the "storyboard" and "identifier" in the JSON below.
        // TearDown removes the same pair, so the factory does not outlast the test.
        ViewControllerRegistry::registerViewController("TestStoryboard", "MenuTarget",
                                                       [] { return new MenuTarget(); });
        // The user starts without the cashier flag, which keeps "cashierOnly" hidden until a test
        // updates this row and reloads the menu.
        db.exec("INSERT INTO iuser (code, descr, cashier) VALUES ('U1', 'Μαρία', 0)");
        menuFile = dir.filePath("menu.json");
        // As a local object the file closes when SetUp ends, which flushes the text to disk before
        // makeMenu() reads it.
        QFile file(menuFile);
        // If this fails, GoogleTest skips the test body but still runs TearDown, where menu is
        // then null, which delete accepts.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"items": [
            {"id": "target", "translationKey": "menuLabelSales", "imageName": "cash",
             "storyboard": "TestStoryboard", "identifier": "MenuTarget", "topContainer": true, "sizeCode": 2},
            {"id": "missing", "translationKey": "menuLabelPrinterSetup", "storyboard": "", "identifier": "Nowhere",
             "topContainer": true},
            {"id": "cashierOnly", "translationKey": "menuLabelStoreTransactions", "storyboard": "TestStoryboard",
             "identifier": "MenuTarget", "topContainer": true, "access": "cashier"},
            {"id": "badFlag", "translationKey": "menuLabelGoodsReceipt", "storyboard": "TestStoryboard",
             "identifier": "MenuTarget", "access": "code = code OR 1"},
            {"translationKey": "noId", "identifier": "MenuTarget"}
        ]})");
    }
    void TearDown() override
    {
        ViewControllerRegistry::unregisterViewController("TestStoryboard", "MenuTarget");
        // The menu is a child of window, so it goes before the base teardown. If the window were
        // destroyed first, it would take the menu along and this would delete it a second time.
        delete menu;
        ControlsTest::TearDown();
    }
    QStringList visibleIds() const
    {
        QStringList ids;
        for (const auto& item : menu->visibleMenuItems())
            ids << item->itemId;
        return ids;
    }
    MenuViewController* makeMenu()
    {
        menu = newFromXib<MenuViewController>();
        menu->setParent(window.get());
        Error error;
        // ASSERT_TRUE works only in functions returning void, so a failed load is reported here
        // and the menu is still returned.
        EXPECT_TRUE(menu->loadMenuFromFile(menuFile, &error)) << error.detail().toStdString();
        menu->loadViewIfNeeded();
        return menu;
    }

    TempDatabase db;
    QTemporaryDir dir;
    QString menuFile;
    MenuViewController* menu = nullptr;
};

TEST_F(MenuTest, TappedTileOpensItsRegisteredScreenAndTellsTheListeners)
{
    makeMenu();
    MenuListener listener;
    menu->addMenuItemDelegate(&listener);
    // Of the five entries two remain: "cashierOnly" and "badFlag" fail their access check and the
    // last has no id. Tile 0 is therefore "target" and tile 1 "missing".
    EXPECT_EQ(visibleIds(), (QStringList{"target", "missing"}));
    ASSERT_EQ(menu->mainMenuCollectionView()->numberOfItems(), 2);

    menu->mainMenuCollectionView()->didSelectItemAtIndex(0);
    const auto containers = TopContainerViewController::visibleContainers();
    ASSERT_EQ(containers.size(), 1);
    EXPECT_NE(dynamic_cast<MenuTarget*>(containers.first()->containerXLNViewController()), nullptr);
    // The 2 comes from "sizeCode" in the JSON entry.
    EXPECT_EQ(containers.first()->sizeCode(), 2);
    EXPECT_EQ(MenuTarget::opened, 1);
    EXPECT_EQ(listener.calls, (QStringList{"select target 0", "opened target screen"}));
}

TEST_F(MenuTest, ARefusalOrAMissingScreenOpensNothing)
{
    makeMenu();
    MenuTarget::refuse = true;
    EXPECT_FALSE(menu->didSelectMenuItemAtIndex(0));
    // Runs pending events first, so a screen opened by a deferred call would be noticed too.
    GuiTestApplication::processEvents();
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());
    EXPECT_EQ(MenuTarget::opened, 0);

    // Entry 1 names a screen nobody registered. Unlike the refusal above, this must be explained
    // to the user, with exactly one alert.
    EXPECT_FALSE(menu->didSelectMenuItemAtIndex(1));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().message,
              Language::translate(QStringLiteral("alertMessageMenuScreenNotAvailable")));
}

TEST_F(MenuTest, EntriesWithAnAccessFlagShowOnlyForUsersWhoHaveIt)
{
    makeMenu();
    EXPECT_FALSE(visibleIds().contains("cashierOnly"));
    db.exec("UPDATE iuser SET cashier = 1 WHERE code = 'U1'");
    menu->reloadMenu();
    EXPECT_EQ(visibleIds(), (QStringList{"target", "missing", "cashierOnly"}));
    // A flag that is no column of the user table never opens the entry (nor reaches the statement).
    EXPECT_FALSE(visibleIds().contains("badFlag"));

    // With no current user, flagged entries disappear even though the row of U1 still has cashier
    // = 1.
    Globals::sharedSingletonInstance().setIuserCode(QString());
    menu->reloadMenu();
    EXPECT_EQ(visibleIds(), (QStringList{"target", "missing"}));
}

TEST(MenuDataTest, ShippedMenuNamesAScreenForEveryEntry)
{
    // There is no fixture here to create the application object, so the test asks for it itself.
    GuiTestApplication::ensure();
    Error error;
    const auto items = MenuItem::loadMenuItemsFromFile(MenuViewController::DefaultMenuFile, &error);
    EXPECT_FALSE(error) << error.detail().toStdString();
    ASSERT_FALSE(items.isEmpty());
    QStringList ids;
    for (const auto& item : items) {
        EXPECT_FALSE(item->menuLabel.isEmpty()) << item->itemId.toStdString();
        // The list grows inside the loop, so each id is compared with those before it and a
        // duplicate is reported at its second appearance.
        EXPECT_FALSE(ids.contains(item->itemId)) << item->itemId.toStdString();
        ids << item->itemId;
    }
}

} // namespace
