/*
 * Runs the start of the app against test data: the startup controller shows a login, and either a
 * successful login or a direct call puts the registered main screen in its place. ModuleStartup
 * records the hooks that the base controller calls, and StartupTest registers an empty main screen
 * around each test. The last test uses no controller and prepares the data folder twice, to
 * compare a first start with a later one.
 */
#include "UiTestSupport.h"

#include "support/TempDatabase.h"
#include "app/AppDelegate.h"
#include "app/AppStartupViewController.h"
#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "core/PasswordDigest.h"
#include "db/DatabaseConnection.h"
#include "sync/RemoteSetupIpad.h"

namespace {

// A type of its own, so that a dynamic_cast can tell that the screen came from the registered
// factory.
class MainScreen : public XLNViewController {};

// The hooks a module overrides, recorded in the order the base calls them.
class ModuleStartup : public AppStartupViewController {
public:
    QStringList calls;
    QList<bool> openedFromLogin;
    // The name is added after the base returns, so hooks that the base calls from inside this one
    // stand before it in the list. The same holds for viewDidLoad.
    void postInit() override { AppStartupViewController::postInit(); calls << "postInit"; }
    void viewDidLoad() override { AppStartupViewController::viewDidLoad(); calls << "viewDidLoad"; }
    void didLoadSynchro() override { calls << "didLoadSynchro"; }
    UserLoginViewController* getLoginViewController() override
    {
        // Recorded on entry, before the base supplies the login controller.
        calls << "getLoginViewController";
        return AppStartupViewController::getLoginViewController();
    }
    void didOpenAppMainViewControllerFromLogin(XLNViewController* main, bool fromLogin) override
    {
        AppStartupViewController::didOpenAppMainViewControllerFromLogin(main, fromLogin);
        openedFromLogin << fromLogin;
    }
};

class StartupTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The attendance is set through a static call and could carry over from another test, so
        // it is cleared here and again in TearDown.
        GlobalsDelegateObject::applyCurrentAttendance(nullptr);
        ViewControllerRegistry::registerViewController(AppStartupViewController::MainStoryboardName,
                                                       AppStartupViewController::MainIdentifier,
                                                       [] { return new MainScreen; });
    }
    void TearDown() override
    {
        // The registry is static too: without this the factory would stay registered for tests
        // that follow.
        ViewControllerRegistry::unregisterViewController(AppStartupViewController::MainStoryboardName,
                                                         AppStartupViewController::MainIdentifier);
        GlobalsDelegateObject::applyCurrentAttendance(nullptr);
        UiTest::TearDown();
    }
};

TEST_F(StartupTest, LoginOpensTheRegisteredMainScreen)
{
    TempDatabase db;
    // The row holds a digest of the password, while the login field below gets the plain text. It
    // must exist before the login button is clicked.
    db.exec(QStringLiteral("INSERT INTO iuser (code, type, password) VALUES ('maria', 2, ?)"),
            {PasswordDigest::make(QStringLiteral("pw"))});
    auto* startup = newFromXib<ModuleStartup>();
    startup->setParent(window.get());
    startup->setGeometry(window->rect());
    startup->show();
    EXPECT_EQ(startup->calls,
              (QStringList{"postInit", "didLoadSynchro", "getLoginViewController", "viewDidLoad"}));
    UserLoginViewController* login = startup->loginViewController();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isInitialLogin());
    // A Qt widget is visible only when its ancestors are, so this also needs the startup screen
    // and its container to be shown.
    EXPECT_TRUE(login->isVisible());
    EXPECT_TRUE(startup->userLoginContainerView()->isAncestorOf(login));
    EXPECT_EQ(startup->appMainViewController(), nullptr);

    login->setDefStoreCode(QStringLiteral("S1"));
    login->userNameTextField()->setText(QStringLiteral("maria"));
    login->passwordTextField()->setText(QStringLiteral("pw"));
    // click() emits its signal at once, and no events are processed before the checks below, so
    // the main screen must be open when this call returns.
    login->loginButton()->click();

    EXPECT_NE(dynamic_cast<MainScreen*>(startup->appMainViewController()), nullptr);
    EXPECT_EQ(startup->openedFromLogin, QList<bool>{true});
    EXPECT_FALSE(startup->isBlurImageViewVisible());
    EXPECT_TRUE(startup->appMainContainerView()->isVisible());
    // Opening again changes nothing.
    startup->openAppMainViewControllerFromLogin(false);
    // A second opening would have appended false and made the size 2.
    EXPECT_EQ(startup->openedFromLogin.size(), 1);
    // Deleted while the database still exists; the window, its parent, would delete it only later.
    delete startup;
}

TEST_F(StartupTest, MainScreenWithoutLoginReplacesTheLoginAtOnce)
{
    TempDatabase db;
    auto* startup = newFromXib<ModuleStartup>();
    startup->setParent(window.get());
    startup->show();
    // Nobody logs in here, so the hook must receive false.
    startup->openAppMainViewControllerFromLogin(false);
    EXPECT_EQ(startup->openedFromLogin, QList<bool>{false});
    EXPECT_EQ(startup->userLoginContainerView(), nullptr);
    delete startup;
}

TEST_F(StartupTest, FreshDeviceGetsTheDemoPacketOnceAndKeepsItsCode)
{
    {
        TempDatabase db; // only for a clean cache; the data folder's own database is used below
    }
    Error error;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.errorMessage().toStdString() << " "
                                                          << error.detail().toStdString();
    const QString pda = Globals::sharedSingletonInstance().pda();
    EXPECT_FALSE(pda.isEmpty());
    EXPECT_TRUE(RemoteSetupIpad::isInitializationCompleted());
    const auto users = DatabaseConnection::forCurrentThread().query(QStringLiteral("SELECT COUNT(*) FROM iuser"));
    // Ends the test on an empty result, since first() on an empty list is not allowed.
    ASSERT_FALSE(users.isEmpty());
    EXPECT_GT(users.first().first().toInt(), 0);

    // Runs over the data that the first call left, so the device code must equal the one kept
    // above.
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error));
    EXPECT_EQ(Globals::sharedSingletonInstance().pda(), pda);
    // Cached models would otherwise carry records of this database into later tests.
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
}

} // namespace
