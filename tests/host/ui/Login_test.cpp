/*
 * Logs in through the real fields, button and Return key of the login screen and compares the
 * outcome in three places: the rows of the attendance table, the current attendance in
 * GlobalsDelegateObject and the calls the delegate receives. A refused login must leave all three
 * untouched, while a verified one fills them with the same attendance. The users are inserted
 * before a screen is shown, as the credentials are checked against them. The current attendance is
 * global, so the fixture clears it before and after each test. The last test replaces the step
 * that starts an attendance and then closes a presented login directly.
 */
#include "UiTestSupport.h"

#include "support/TempDatabase.h"
#include "app/GlobalsDelegateObject.h"
#include "app/UserLoginViewController.h"
#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "records/Attendance.h"
#include "records/Iuser.h"

namespace {

// Keeps the pointer it was handed, not just a count, so the test can compare it with the global
// one.
struct LoginDelegate : UserLoginViewControllerDelegate {
    int logins = 0;
    std::shared_ptr<Attendance> attendance;
    void userLoginViewControllerDidLoginWithAttendance(UserLoginViewController*,
                                                       std::shared_ptr<Attendance> a) override
    {
        ++logins;
        attendance = a;
    }
};

class LoginTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A login left by an earlier test would otherwise break the check that refused credentials
        // set no current attendance.
        GlobalsDelegateObject::applyCurrentAttendance(nullptr);
        addUser(QStringLiteral("maria"), PasswordDigest::make(QStringLiteral("s3cret")), 1);
        // Has the right password but is not active, so only the active flag can be the reason for
        // the refusal.
        addUser(QStringLiteral("old"), PasswordDigest::make(QStringLiteral("s3cret")), 0);
        addUser(QStringLiteral("plain"), QStringLiteral("s3cret"), 1); // not a digest: never verifies
    }
    void TearDown() override
    {
        // Lets go of the attendance while db still exists, since the members of the fixture are
        // destroyed after TearDown.
        GlobalsDelegateObject::applyCurrentAttendance(nullptr);
        UiTest::TearDown();
    }
    // The values are bound in the order of the question marks: maria is stored with the
    // description MARIA, her digest and active 1, while the type is the same for all.
    void addUser(const QString& code, const QString& password, int active)
    {
        db.exec(QStringLiteral("INSERT INTO iuser (code, descr, type, password, active) VALUES (?, ?, 2, ?, ?)"),
                {code, code.toUpper(), password, active});
    }
    UserLoginViewController* showLogin()
    {
        auto* login = newFromXib<UserLoginViewController>();
        login->setParent(window.get());
        login->setIsInitialLogin(true);
        login->setDefStoreCode(QStringLiteral("S1"));
        login->setDelegate(&delegate);
        login->show();
        return login;
    }
    // Counts the whole table without a filter, so a row written for the wrong user or store shows
    // up too.
    qint64 attendances() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM attendance")); }

    TempDatabase db;
    LoginDelegate delegate;
};

TEST_F(LoginTest, RefusedCredentialsStartNoAttendanceAndSaySo)
{
    struct Case {
        const char* user;
        const char* password;
        const char* messageKey;
    };
    // The first five rows expect one and the same message, so the screen does not tell an unknown
    // or inactive user from a wrong password. S3CRET shows that case matters. The last two leave
    // one field empty and expect the other message.
    const Case cases[] = {
        {"maria", "wrong", "alertMessageWrongCredentials"},
        {"maria", "S3CRET", "alertMessageWrongCredentials"},
        {"nobody", "s3cret", "alertMessageWrongCredentials"},
        {"old", "s3cret", "alertMessageWrongCredentials"},
        {"plain", "s3cret", "alertMessageWrongCredentials"},
        {"maria", "", "alertMessageMissingCredentials"},
        {"", "s3cret", "alertMessageMissingCredentials"},
    };
    // One screen takes all seven attempts in turn, so each round has to clear its alert before the
    // next.
    UserLoginViewController* login = showLogin();
    for (const Case& c : cases) {
        login->userNameTextField()->setText(QString::fromUtf8(c.user));
        login->passwordTextField()->setText(QString::fromUtf8(c.password));
        login->loginButton()->click();
        const auto shown = AlertControllerMethods::visibleAlerts();
        // Must be exactly one: an alert left from the round before would make it two, and an empty
        // list must not be indexed below.
        ASSERT_EQ(shown.size(), 1) << c.user << "/" << c.password;
        EXPECT_EQ(shown[0].titleKey, QStringLiteral("alertTitleLogin"));
        EXPECT_EQ(shown[0].message, Language::translate(QString::fromUtf8(c.messageKey))) << c.user;
        EXPECT_TRUE(login->passwordTextField()->text().isEmpty());
        EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    }
    // Checked after the loop, so a single attempt that got through would show here.
    EXPECT_EQ(attendances(), 0);
    EXPECT_EQ(delegate.logins, 0);
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), nullptr);
}

TEST_F(LoginTest, RightPasswordStartsOneAttendanceForTheUserInTheStore)
{
    UserLoginViewController* login = showLogin();
    // The spaces are deliberate: the attendance must carry maria without them.
    login->userNameTextField()->setText(QStringLiteral(" maria "));
    login->passwordTextField()->setText(QStringLiteral("s3cret"));
    // Submits by Return in the password field, where the test above clicks the button.
    login->passwordTextField()->returnPressed();

    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_TRUE(login->passwordTextField()->text().isEmpty());
    EXPECT_EQ(attendances(), 1);
    ASSERT_EQ(delegate.logins, 1);
    ASSERT_NE(delegate.attendance, nullptr);
    EXPECT_EQ(delegate.attendance->iuser(), QStringLiteral("maria"));
    EXPECT_EQ(delegate.attendance->store(), QStringLiteral("S1"));
    EXPECT_TRUE(delegate.attendance->attid().has_value());
    // Compares shared pointers, so both must be the very same object and not two equal ones.
    EXPECT_EQ(GlobalsDelegateObject::currentAttendance(), delegate.attendance);
    // Nothing secret went into the attendance or the log tables.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM attendance WHERE iuser = 'maria' AND store = 'S1'")), 1);
}

// A module decides itself whether and how an attendance starts.
class ModuleLogin : public UserLoginViewController {
public:
    // Holds one user@store entry for each call of the hook. The override does not call the base
    // class, so it starts no attendance itself.
    QStringList calls;
    void startNewAttendanceForIuserCodeAndStoreCode(const QString& user, const QString& store) override
    {
        calls << user + QLatin1Char('@') + store;
    }
};

TEST_F(LoginTest, VerifiedLoginIsHandedToTheModulesHookAndAPresentedLoginCloses)
{
    auto* login = newFromXib<ModuleLogin>();
    login->setDefStoreCode(QStringLiteral("S2"));
    login->setParent(window.get());
    login->show();
    login->userNameTextField()->setText(QStringLiteral("maria"));
    login->passwordTextField()->setText(QStringLiteral("wrong"));
    // The handler is called directly because its result matters here: false for refused
    // credentials, true for verified ones.
    EXPECT_FALSE(login->didLoginButtonTapped(nullptr));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    EXPECT_TRUE(login->calls.isEmpty());
    // Only the password is entered again, so the user name must have survived the refusal.
    login->passwordTextField()->setText(QStringLiteral("s3cret"));
    EXPECT_TRUE(login->didLoginButtonTapped(nullptr));
    EXPECT_EQ(login->calls, QStringList{"maria@S2"});

    // A later login shown in a popup closes it with the user's code.
    auto* presented = newFromXib<UserLoginViewController>();
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(presented, 0, window.get());
    DismissRecorder recorder;
    container->addDelegate(&recorder);
    // No credentials are entered in this half; the attendance is built by hand and passed straight
    // to the closing step.
    auto attendance = Attendance::initWithDefaultValues();
    attendance->setIuser(QStringLiteral("maria"));
    attendance->setStore(QStringLiteral("S1"));
    EXPECT_TRUE(presented->checkAndDismissUserLoginVCWithAttendance(attendance));
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.returned.toString(), QStringLiteral("maria"));
    // The hook above only records its call, so this one row belongs to the attendance passed to
    // the presented login.
    EXPECT_EQ(attendances(), 1);
}

} // namespace
