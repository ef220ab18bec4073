/*
 * Builds the login form into the host's container, writes the store and register line under it and
 * turns a checked user into an attendance. postInit sets the default store code that viewDidLoad
 * later reads for that line, and loadView hands the form's fields and button to the base class.
 * startNewAttendanceForIuserCodeAndStoreCode then either closes the login with a filled attendance
 * or pushes the set-up screen. isInitialLogin() separates the start-up login from a change of user
 * in the bar, the close item and the attendance rules.
 */
#include "retail/shell/ui/UserLoginRTViewController.h"

#include "records/Attendance.h"
#include "records/Iuser.h"
#include "records/Store.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/ui/LoginSetupViewController.h"
#include "retail/shell/ui/LoginView.h"
#include "sync/RemoteSetupIpad.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"

#include <QLayout>

UserLoginRTViewController::UserLoginRTViewController(QWidget* parent)
    : UserLoginViewController(parent)
{
}

void UserLoginRTViewController::postInit()
{
    UserLoginViewController::postInit();
    setDefStoreCode(RemoteSetupIpad::getInitialStoreCodeForPda());
}

void UserLoginRTViewController::loadView()
{
    UserLoginViewController::loadView();
    XLNView* container = containerLoginView();
    // Without a container no form is built: m_loginView stays null and the base class gets no
    // fields.
    if (!container)
        return;
    m_loginView = newFromXib<LoginView>(container);
    if (QLayout* layout = container->layout())
        layout->addWidget(m_loginView);
    m_loginView->firstTextField()->applyPlaceholderTranslationKey(QStringLiteral("labelUserCode"));
    m_loginView->secondTextField()->applyPlaceholderTranslationKey(QStringLiteral("labelPassword"));
    m_loginView->actionButton()->applyTranslationKey(QStringLiteral("buttonLogin"));
    setLoginFields(m_loginView->firstTextField(), m_loginView->secondTextField(), m_loginView->actionButton());
    XLNTextField* password = m_loginView->secondTextField();
    // The password field is also the connection's context object, so the lambda cannot run with a
    // destroyed field.
    connect(m_loginView->firstTextField(), &QLineEdit::returnPressed, password,
            [password] { password->setFocus(); });
}

QString UserLoginRTViewController::loginInfoTextForStoreCode(const QString& storeCode)
{
    // The register is not looked at without a store code, so a register is not shown on its own.
    if (storeCode.isEmpty())
        return {};
    QString text;
    if (const auto store = Store::getCachedStore(storeCode))
        text += store->descr();
    const QString cashRegister = GlobalsRetail::cashRegisterCode();
    if (!cashRegister.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += QStringLiteral("CR:%1").arg(cashRegister);
        // The code as the login has always spelled it, with the register's name every other screen shows.
        const auto settings = PosPerStore::cachedPosPerStoreForCashRegister(storeCode, cashRegister);
        // Store A with register CR1 named Front gives "Store A - CR:CR1 (Front)". A name that is
        // blank or equal to the code is left out, which avoids "CR:CR1 (CR1)".
        if (settings && !settings->descr().isEmpty() && settings->descr() != cashRegister)
            text += QStringLiteral(" (%1)").arg(settings->descr());
    }
    return text;
}

void UserLoginRTViewController::viewDidLoad()
{
    UserLoginViewController::viewDidLoad();
    hideBarOnInitialLogin();
    // A login sheet opened over a screen (another cashier) can be left without logging in.
    if (!isInitialLogin())
        addNavigationItemType(XLNNavigationItem::Close);
    if (XLNLabel* info = loginInfoLabel())
        info->setText(loginInfoTextForStoreCode(defStoreCode()));
}

void UserLoginRTViewController::viewWillAppear()
{
    UserLoginViewController::viewWillAppear();
    // The navigation stack may be built around the screen after it loaded.
    hideBarOnInitialLogin();
}

void UserLoginRTViewController::hideBarOnInitialLogin()
{
    // Only hides the bar and does not show it again. A login opened over another screen leaves the
    // bar alone, as its close item is needed there.
    if (isInitialLogin()) {
        if (XLNNavigationController* navigation = xlnNavigationController())
            navigation->setNavigationBarAlwaysHidden(true);
    }
}

void UserLoginRTViewController::applySkin()
{
    UserLoginViewController::applySkin();
    if (XLNLabel* info = loginInfoLabel()) {
        info->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
        info->applyThemeFontName(QStringLiteral("fontSmall"));
    }
}

bool UserLoginRTViewController::isAlreadyLoginUserAttendance(const std::shared_ptr<Attendance>& attendance)
{
    if (UserLoginViewController::isAlreadyLoginUserAttendance(attendance))
        return true;
    // Reached only when the base class said no. A null attendance still gives false.
    return attendance && !attendance->attid().has_value();
}

void UserLoginRTViewController::startNewAttendanceForIuserCodeAndStoreCode(const QString& iuserCode,
                                                                           const QString& storeCode)
{
    // Comes before the early returns, so none of them leaves the progress indicator on the screen.
    XLNProgressHUD::dismiss();
    if (iuserCode.isEmpty())
        return;
    if (!isInitialLogin()) {
        // A change of user starts a shift only for the user types that work at the till.
        const auto iuser = Iuser::cachedIuserWithCode(iuserCode);
        // A user missing from the cache or without a type counts as 0, which fails the test below,
        // so no attendance is started.
        const qint64 type = iuser ? iuser->type().value_or(0) : 0;
        if (type != 2 && type != 3)
            return;
    }
    auto attendance = Attendance::initWithDefaultValues();
    attendance->setIuser(iuserCode);
    attendance->setStore(storeCode);
    // With a known store the attendance is complete and the login can close. The rest of the
    // method handles a missing store.
    if (!storeCode.isEmpty()) {
        checkAndDismissUserLoginVCWithAttendance(attendance);
        return;
    }
    // Only the start-up login may ask for a store. On a change of user the attendance made above
    // is dropped here.
    if (!isInitialLogin())
        return;
    XLNNavigationController* navigation = xlnNavigationController();
    if (!navigation)
        return;
    auto* setup = newFromXib<LoginSetupViewController>();
    // The set-up screen gets the attendance before it is pushed, with the user filled in and the
    // store still empty.
    setup->setSelectedAttendance(attendance);
    navigation->addAnimationLayerToPushViewController();
    navigation->pushViewController(setup);
}
