/*
 * Checks a user code and password against the stored user and turns a match into an attendance the
 * application works under. A tap or Return reaches `didLoginButtonTapped`, which verifies the
 * credentials, builds an attendance and hands it to `checkAndDismissUserLoginVCWithAttendance`.
 * That last step asks for permission, stores the attendance, applies it and closes the screen. A
 * refusal on the way shows an alert and leaves the screen open for another try. The input widgets
 * can be swapped for others, so the code reaches them through members that may be null.
 */
#include "app/UserLoginViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "core/PasswordDigest.h"
#include "records/Attendance.h"
#include "records/Iuser.h"
#include "ui/CenteredForm.h"
#include "ui/TopContainerViewController.h"

#include <QVBoxLayout>

UserLoginViewController::UserLoginViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// The delegate is not owned. If it is also a QObject, the guard turns null when it is destroyed.
// The flag is needed because a null guard alone could also mean a delegate that never was a
// QObject; such a delegate must outlive this screen or be replaced here first.
void UserLoginViewController::setDelegate(UserLoginViewControllerDelegate* delegate)
{
    m_delegate = delegate;
    QObject* asObject = dynamic_cast<QObject*>(delegate);
    m_delegateGuard = asObject;
    m_delegateIsQObject = asObject != nullptr;
}

UserLoginViewControllerDelegate* UserLoginViewController::delegate() const
{
    return (m_delegateIsQObject && m_delegateGuard.isNull()) ? nullptr : m_delegate;
}

void UserLoginViewController::loadView()
{
    XLNViewController::loadView();
    const CenteredForm centered = makeCenteredForm(view(), QStringLiteral("labelLoginTitle"));
    QVBoxLayout* column = centered.column;
    QVBoxLayout* containerLayout = centered.cardLayout;
    m_titleLabel = centered.titleLabel;
    m_containerLoginView = centered.card;

    // The fields and the button share one parent widget, so that `setLoginFields` can remove them
    // all at once.
    m_defaultForm = new QWidget(m_containerLoginView);
    auto* form = new QVBoxLayout(m_defaultForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    m_userNameTextField = new XLNTextField(m_defaultForm);
    m_userNameTextField->setObjectName(QStringLiteral("userNameTextField"));
    m_userNameTextField->applyPlaceholderTranslationKey(QStringLiteral("labelUserCode"));
    m_userNameTextField->setMinimumHeight(56);
    m_passwordTextField = new XLNTextField(m_defaultForm);
    m_passwordTextField->setObjectName(QStringLiteral("passwordTextField"));
    m_passwordTextField->applyPlaceholderTranslationKey(QStringLiteral("labelPassword"));
    m_passwordTextField->setSecureTextEntry(true);
    m_passwordTextField->setMinimumHeight(56);
    m_loginButton = new XLNButton(QStringLiteral("buttonLogin"), m_defaultForm);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setMinimumHeight(64);
    form->addWidget(m_userNameTextField);
    form->addWidget(m_passwordTextField);
    form->addSpacing(6);
    form->addWidget(m_loginButton);
    containerLayout->addWidget(m_defaultForm);

    m_loginInfoLabel = new XLNLabel(view());
    m_loginInfoLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_loginInfoLabel);
    column->addStretch(1);

    // The lambda reads the member when Return is pressed, so the focus goes to the password field
    // in use at that moment.
    connect(m_userNameTextField, &QLineEdit::returnPressed, this, [this] {
        if (m_passwordTextField)
            m_passwordTextField->setFocus();
    });
    connectLoginButton();
}

// Drops the earlier connections before making new ones; without that, calling this twice for the
// same widgets would log in twice on one tap. On the first call the handles are empty and
// disconnecting them does nothing.
void UserLoginViewController::connectLoginButton()
{
    disconnect(m_buttonConnection);
    disconnect(m_returnConnection);
    if (m_loginButton)
        m_buttonConnection = connect(m_loginButton, &QPushButton::clicked, this,
                                     [this] { didLoginButtonTapped(m_loginButton); });
    if (m_passwordTextField)
        m_returnConnection = connect(m_passwordTextField, &QLineEdit::returnPressed, this,
                                     [this] { didLoginButtonTapped(m_passwordTextField); });
}

// Replaces the built-in form with the caller's widgets. Passing the current user name field keeps
// the form in place.
void UserLoginViewController::setLoginFields(XLNTextField* userName, XLNTextField* password, XLNButton* button)
{
    if (m_defaultForm && userName != m_userNameTextField) {
        m_defaultForm->hide();
        // Hidden at once but deleted later from the event loop, so a signal of one of its widgets
        // that is still being handled does not lose its sender.
        m_defaultForm->deleteLater();
        m_defaultForm = nullptr;
    }
    m_userNameTextField = userName;
    m_passwordTextField = password;
    m_loginButton = button;
    if (m_passwordTextField)
        m_passwordTextField->setSecureTextEntry(true);
    connectLoginButton();
}

// Colours only the button in use now: one given later through `setLoginFields` gets these colours
// at the next call.
void UserLoginViewController::applySkin()
{
    XLNViewController::applySkin();
    XLNTheme::applyThemeBackgroundColorName(this, QStringLiteral("loginBackgroundColor"));
    if (m_titleLabel)
        m_titleLabel->applyThemeTextColorName(QStringLiteral("loginTitleColor"));
    if (m_loginInfoLabel)
        m_loginInfoLabel->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    if (m_loginButton) {
        m_loginButton->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
        m_loginButton->applyThemeTextColorName(QStringLiteral("accentTextColor"));
    }
}

void UserLoginViewController::viewDidAppearForFirstTime()
{
    XLNViewController::viewDidAppearForFirstTime();
    if (m_userNameTextField)
        m_userNameTextField->setFocus();
}

// Only checks and changes nothing; on false, `error` holds what to show. The code is trimmed but
// the password is not: " 12 " looks up user 12, while a space in a password counts as part of it.
bool UserLoginViewController::verifyCredentials(const QString& iuserCode, const QString& password, Error* error)
{
    const QString code = iuserCode.trimmed();
    if (code.isEmpty() || password.isEmpty()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageMissingCredentials")));
        return false;
    }
    // Read afresh: a password changed by the back office must count at once.
    const auto read = Iuser::fetchWithKey({code});
    // A user that could not be read is no wrong password: the database's words.
    if (!read.succeeded(error))
        return false;
    const auto iuser = read.value();
    // One message for an unknown user, an inactive one and a wrong password: the screen does not tell
    // which user codes exist.
    const Error refused = Error::errorWithTranslationKey(QStringLiteral("alertMessageWrongCredentials"));
    // Only a stored 0 makes a user inactive; a user with no value in `active` may log in.
    if (!iuser || (iuser->active().has_value() && *iuser->active() == 0)) {
        setError(error, refused);
        return false;
    }
    if (!PasswordDigest::verify(password, iuser->password())) {
        setError(error, refused);
        return false;
    }
    return true;
}

// True means the credentials were right. The attendance can still be refused or fail to be stored
// after that, which shows its own alert.
bool UserLoginViewController::didLoginButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    const QString code = m_userNameTextField ? m_userNameTextField->text().trimmed() : QString();
    const QString password = m_passwordTextField ? m_passwordTextField->text() : QString();
    // The secret leaves the field whatever the outcome.
    if (m_passwordTextField)
        m_passwordTextField->clear();
    Error error;
    if (!verifyCredentials(code, password, &error)) {
        showLoginError(error);
        return false;
    }
    startNewAttendanceForIuserCodeAndStoreCode(code, m_defStoreCode);
    return true;
}

void UserLoginViewController::showLoginError(const Error& error)
{
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleLogin"), this);
}

// The attendance exists only in memory here; it is stored further on, once it has been permitted.
void UserLoginViewController::startNewAttendanceForIuserCodeAndStoreCode(const QString& iuserCode,
                                                                         const QString& storeCode)
{
    if (iuserCode.isEmpty())
        return;
    auto attendance = Attendance::initWithDefaultValues();
    attendance->setIuser(iuserCode);
    attendance->setStore(storeCode);
    checkAndDismissUserLoginVCWithAttendance(attendance);
}

// An attendance that is already open counts as stored, so the caller skips the insert and resumes
// it instead of adding a second one.
bool UserLoginViewController::isAlreadyLoginUserAttendance(const std::shared_ptr<Attendance>& attendance)
{
    return attendance && attendance->isOpened();
}

// The order matters. Permission comes first, so a refused login leaves no new row; the insert
// comes before applying, so the application does not run under an attendance the database failed
// to take. False means nothing was applied and the screen stays.
bool UserLoginViewController::checkAndDismissUserLoginVCWithAttendance(const std::shared_ptr<Attendance>& attendance)
{
    if (!attendance)
        return false;
    // With no globals delegate set, there is nobody to ask and the login goes on.
    if (GlobalsDelegateObject* d = Globals::sharedSingletonInstance().globalsDelegate()) {
        Error refused;
        if (!d->mayApplyLoginAttendance(attendance, m_isInitialLogin, &refused)) {
            showLoginError(refused);
            return false;
        }
    }
    if (!isAlreadyLoginUserAttendance(attendance)) {
        Error error;
        if (!Attendance::insertAttendanceWithError(attendance, &error)) {
            logUpdateError(error.errorMessage() + QLatin1Char(' ') + error.detail());
            showLoginError(error);
            return false;
        }
    }
    GlobalsDelegateObject::applyLoginAttendance(attendance, m_isInitialLogin);
    // Goes through `delegate()` and not the raw member, so a QObject delegate destroyed meanwhile
    // is skipped.
    if (UserLoginViewControllerDelegate* d = delegate())
        d->userLoginViewControllerDidLoginWithAttendance(this, attendance);
    // Closing comes last, after the delegate was told; whoever opened the container gets the
    // user's code as the result.
    if (TopContainerViewController* container = topContainerViewController())
        container->dismissWithReturnedObject(attendance->iuser());
    return true;
}
