/*
 * Exercises the life cycle of a screen and its ties to navigation, containers, notifications and
 * the factory registry. HookScreen logs its hooks in a list, so a test drives a screen by showing,
 * hiding or tapping it and then reads the log. Most tests create the screen, give it the window as
 * parent and then show it, in that order, because its view is not loaded by creation alone. Where
 * an effect may arrive through the event loop, events are pumped before the check.
 */
#include "UiTestSupport.h"

#include "core/Language.h"
#include "ui/XLNNavigationController.h"

#include <QVBoxLayout>

namespace {

// The life cycle overrides call the base first and log afterwards, so an entry means the base part
// of that hook has finished. The last two only record.
class HookScreen : public XLNViewController {
public:
    QStringList calls;
    QList<Notification> received;
    // Stays null until loadView has run, so a test must show the screen before reading it.
    XLNLabel* label = nullptr;

    void postInit() override { XLNViewController::postInit(); calls << "postInit"; }
    void loadView() override
    {
        // Must come first: view() is used right below as the parent of the layout and the label.
        XLNViewController::loadView();
        calls << "loadView";
        auto* layout = new QVBoxLayout(view());
        // The label gets a translation key, not a text; in English it is expected to read "Done".
        label = new XLNLabel(QStringLiteral("buttonDone"), view());
        layout->addWidget(label);
    }
    void viewDidLoad() override { XLNViewController::viewDidLoad(); calls << "viewDidLoad"; }
    void applySkin() override { XLNViewController::applySkin(); calls << "applySkin"; }
    void applyLanguage() override { XLNViewController::applyLanguage(); calls << "applyLanguage"; }
    void viewWillAppear() override { XLNViewController::viewWillAppear(); calls << "viewWillAppear"; }
    void viewWillAppearForFirstTime() override
    {
        XLNViewController::viewWillAppearForFirstTime();
        calls << "viewWillAppearForFirstTime";
    }
    void viewDidAppearForFirstTime() override
    {
        XLNViewController::viewDidAppearForFirstTime();
        calls << "viewDidAppearForFirstTime";
    }
    // Keeps a copy, so name and object can still be checked after the post has returned.
    void notificationCenter(const Notification& n) override { received << n; }
    void didDoneButtonTapped(QObject*) override { calls << "done"; }
};

using XLNViewControllerTest = UiTest;

TEST_F(XLNViewControllerTest, HooksRunInOrderAndFirstTimeHooksOnce)
{
    auto* vc = newFromXib<HookScreen>();
    // Creation alone runs postInit; the view is not loaded yet.
    EXPECT_EQ(vc->calls, QStringList{"postInit"});
    vc->setParent(window.get());
    vc->show();
    GuiTestApplication::processEvents();
    vc->hide();
    vc->show();
    GuiTestApplication::processEvents();
    // The whole list is compared, so an extra, missing or swapped hook fails. The second show adds
    // just the last entry: loading, skin, language and the first-time hooks do not run again.
    const QStringList expected = {"postInit", "loadView", "viewDidLoad", "applySkin", "applyLanguage",
                                  "viewWillAppear", "viewWillAppearForFirstTime", "viewDidAppearForFirstTime",
                                  "viewWillAppear"};
    EXPECT_EQ(vc->calls, expected);
}

TEST_F(XLNViewControllerTest, ScreenMadeWithNewStillGetsPostInitOnceBeforeLoading)
{
    // A base constructor cannot reach a subclass's virtual postInit, so a screen made with plain
    // new has to get it later, but still ahead of loadView.
    auto* vc = new HookScreen;
    vc->setParent(window.get());
    vc->show();
    // Called late on purpose: the screen has already had its postInit, and the count must stay at
    // 1.
    vc->xlnDidConstruct();
    EXPECT_EQ(vc->calls.count("postInit"), 1);
    EXPECT_EQ(vc->calls.value(0), "postInit");
    EXPECT_EQ(vc->calls.value(1), "loadView");
}

TEST_F(XLNViewControllerTest, LanguageSwitchReappliesTextsOnLiveScreens)
{
    Language::setCurrentLanguage(QStringLiteral("el"));
    auto* vc = newFromXib<HookScreen>();
    vc->setParent(window.get());
    vc->show();
    const QString greek = vc->label->text();
    // Cleared so that the count below covers the language switch and not the first loading.
    vc->calls.clear();

    Language::setCurrentLanguage(QStringLiteral("en"));
    GuiTestApplication::processEvents();
    EXPECT_EQ(vc->calls.count("applyLanguage"), 1);
    EXPECT_EQ(vc->label->text(), QStringLiteral("Done"));
    EXPECT_NE(greek, vc->label->text());
    // Unlike the switch above, no events are pumped here: the text must be back as soon as the
    // call returns.
    Language::setCurrentLanguage(QStringLiteral("el"));
    EXPECT_EQ(vc->label->text(), greek);
}

TEST_F(XLNViewControllerTest, RegisteredNotificationsArriveByNameOnce)
{
    auto* vc = newFromXib<HookScreen>();
    vc->registerNotification(QStringLiteral("TEST_A"));
    // Registering the same name twice must not double the delivery.
    vc->registerNotification(QStringLiteral("TEST_A"));
    postNotificationNamed(QStringLiteral("TEST_A"), 7);
    postNotificationNamed(QStringLiteral("TEST_B"), 8);
    // One entry settles two things: TEST_A came once despite two registrations, and TEST_B, which
    // was not registered, did not come. It also guards the first() calls below.
    ASSERT_EQ(vc->received.size(), 1);
    EXPECT_EQ(vc->received.first().name, QStringLiteral("TEST_A"));
    EXPECT_EQ(vc->received.first().object.toInt(), 7);

    vc->unregisterNotification(QStringLiteral("TEST_A"));
    postNotificationNamed(QStringLiteral("TEST_A"));
    EXPECT_EQ(vc->received.size(), 1);
    delete vc;
    postNotificationNamed(QStringLiteral("TEST_A")); // nobody left to call
}

TEST_F(XLNViewControllerTest, PushedScreenGetsBackItemThatPopsIt)
{
    auto* root = newFromXib<HookScreen>();
    auto* nav = newFromXib<XLNNavigationController>(root);
    nav->setParent(window.get());
    nav->show();
    auto* pushed = newFromXib<HookScreen>();
    // Turns null when the screen is destroyed, which shows that popping deletes the screen and
    // does not just hide it.
    QPointer<HookScreen> guard(pushed);
    nav->pushViewController(pushed);
    EXPECT_EQ(nav->topViewController(), pushed);
    EXPECT_EQ(root->leftBarButton(), nullptr);
    ASSERT_NE(pushed->leftBarButton(), nullptr);
    EXPECT_EQ(pushed->xlnNavigationItem()->leftNavigationItemType(), XLNNavigationItem::Back);

    pushed->leftBarButton()->click();
    // Gives a deletion left to the event loop the chance to run before the guard is read.
    GuiTestApplication::processEvents();
    EXPECT_EQ(nav->count(), 1);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(guard.isNull());
    // The root has nowhere to go back to.
    EXPECT_EQ(nav->popViewController(), nullptr);
}

TEST_F(XLNViewControllerTest, NavigationItemsAndBarButtons)
{
    auto* vc = newFromXib<HookScreen>();
    vc->setParent(window.get());
    vc->show();
    EXPECT_EQ(vc->xlnNavigationItem()->leftNavigationItemType(), XLNNavigationItem::NoItem);
    EXPECT_EQ(vc->xlnNavigationItem()->rightNavigationItemType(), XLNNavigationItem::NoItem);

    vc->applyNavigationTitle(QStringLiteral("buttonDone"));
    vc->addNavigationItemType(XLNNavigationItem::Close);
    vc->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                     QStringLiteral("buttonYes"));
    ASSERT_NE(vc->rightBarButton(), nullptr);
    // The expected text goes through the same translation, so the check holds in whichever
    // language is current.
    EXPECT_EQ(vc->rightBarButton()->text(), Language::translate(QStringLiteral("buttonYes")));
    EXPECT_GE(vc->rightBarButton()->minimumHeight(), XLNMinimumTouchSize);
    vc->rightBarButton()->click();
    EXPECT_EQ(vc->calls.count("done"), 1);

    vc->rightBarButtonEnable(false);
    EXPECT_FALSE(vc->rightBarButton()->isEnabled());
    // Qt ignores click() on a disabled button, so the count stays at 1.
    vc->rightBarButton()->click();
    EXPECT_EQ(vc->calls.count("done"), 1);
    vc->rightBarButtonVisible(false);
    EXPECT_FALSE(vc->rightBarButton()->isVisible());
}

TEST_F(XLNViewControllerTest, CloseInContainerDismissesIt)
{
    auto* vc = newFromXib<HookScreen>();
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(vc, 1, window.get());
    DismissRecorder recorder;
    container->addDelegate(&recorder);
    // Calls the handler directly, without a button. The container must tell its delegate exactly
    // once, naming the screen and passing no returned value.
    vc->didCloseButtonTapped(nullptr);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.vc, vc);
    EXPECT_FALSE(recorder.returned.isValid());
}

TEST_F(XLNViewControllerTest, ChildrenAreEmbeddedAndRemoved)
{
    auto* parent = newFromXib<HookScreen>();
    parent->setParent(window.get());
    parent->show();
    auto* area = new QWidget(parent->view());
    area->show();
    auto* child = newFromXib<HookScreen>();
    QPointer<HookScreen> guard(child);
    parent->setChildViewControllerToView(child, area);
    EXPECT_EQ(child->parentWidget(), area);
    EXPECT_EQ(child->parentXLNViewController(), parent);
    EXPECT_EQ(parent->childViewControllers(), QList<XLNViewController*>{child});
    // The test never shows the child itself; placing it in an area already on screen has to make
    // it appear.
    EXPECT_TRUE(child->hasAppeared());

    parent->removeChildViewControllersFromView(area);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(parent->childViewControllers().isEmpty());
}

// A module can put its own subclass behind a storyboard identifier.
class ModuleScreen : public HookScreen {};

TEST_F(XLNViewControllerTest, NewViewControllerUsesRegisteredFactory)
{
    ViewControllerRegistry::registerViewController("S", "Id", [] { return new ModuleScreen; });
    HookScreen* made = newViewController<HookScreen>("S", "Id");
    EXPECT_NE(dynamic_cast<ModuleScreen*>(made), nullptr);
    // The factory uses plain new, yet postInit has run once by the time the screen is handed over.
    EXPECT_EQ(made->calls, QStringList{"postInit"});
    delete made;
    // The registry is reached through static calls, so the entry would outlive this test. Without
    // it, the type asked for is made instead.
    ViewControllerRegistry::unregisterViewController("S", "Id");
    HookScreen* plain = newViewController<HookScreen>("S", "Id");
    EXPECT_EQ(dynamic_cast<ModuleScreen*>(plain), nullptr);
    delete plain;
}

} // namespace
