#pragma once

#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"

#include <QPointer>

#include <memory>

class Attendance;
class UserLoginViewController;

// Hears a finished login (the attendance is already the session's current one).
class UserLoginViewControllerDelegate {
public:
    virtual ~UserLoginViewControllerDelegate() = default;
    virtual void userLoginViewControllerDidLoginWithAttendance(UserLoginViewController* login,
                                                               std::shared_ptr<Attendance> attendance) = 0;
};

// The login screen base: a user code, a password and a big login button. The password is checked against
// the user's stored digest; a refused login says so and starts nothing. A verified one goes to
// startNewAttendanceForIuserCodeAndStoreCode, which a module overrides with its own rules.
class UserLoginViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit UserLoginViewController(QWidget* parent = nullptr);

    // The login at start-up (as opposed to a later change of user).
    bool isInitialLogin() const { return m_isInitialLogin; }
    void setIsInitialLogin(bool initial) { m_isInitialLogin = initial; }
    // The store a new attendance belongs to; empty when the device has none yet.
    QString defStoreCode() const { return m_defStoreCode; }
    void setDefStoreCode(const QString& code) { m_defStoreCode = code; }

    void setDelegate(UserLoginViewControllerDelegate* delegate);
    UserLoginViewControllerDelegate* delegate() const;

    XLNTextField* userNameTextField() const { return m_userNameTextField; }
    XLNTextField* passwordTextField() const { return m_passwordTextField; }
    XLNButton* loginButton() const { return m_loginButton; }
    // The area holding the form (a module puts its own form view in it) and the line under it.
    XLNView* containerLoginView() const { return m_containerLoginView; }
    XLNLabel* loginInfoLabel() const { return m_loginInfoLabel; }
    // Replaces the base's form with fields of a module's own view: the base's fields are dropped and the
    // new button and the password's Return key log in.
    void setLoginFields(XLNTextField* userName, XLNTextField* password, XLNButton* button);

    // The login button: checks the credentials; on success calls startNewAttendanceForIuserCodeAndStoreCode
    // with the user and defStoreCode. Answers whether the credentials were accepted.
    virtual bool didLoginButtonTapped(QObject* sender);
    // Whether the user code and password are those of an active user (the password against its digest).
    static bool verifyCredentials(const QString& iuserCode, const QString& password, Error* error = nullptr);

    // After verified credentials: a new attendance of the user in the store, handed to
    // checkAndDismissUserLoginVCWithAttendance. Modules override it with their rules.
    virtual void startNewAttendanceForIuserCodeAndStoreCode(const QString& iuserCode, const QString& storeCode);
    // Whether the attendance needs no storing here (it is already stored and open).
    virtual bool isAlreadyLoginUserAttendance(const std::shared_ptr<Attendance>& attendance);
    // Completes a login: stores the attendance unless isAlreadyLoginUserAttendance, makes it the session's,
    // tells the delegate and closes the screen when it was presented. Answers false (with an alert) when
    // the attendance could not be stored.
    virtual bool checkAndDismissUserLoginVCWithAttendance(const std::shared_ptr<Attendance>& attendance);

    void loadView() override;
    void applySkin() override;
    void viewDidAppearForFirstTime() override;

private:
    void showLoginError(const Error& error);
    void connectLoginButton();

    bool m_isInitialLogin = false;
    QString m_defStoreCode;
    UserLoginViewControllerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsQObject = false;
    QPointer<XLNView> m_containerLoginView;
    QPointer<XLNLabel> m_titleLabel;
    QPointer<XLNLabel> m_loginInfoLabel;
    QPointer<QWidget> m_defaultForm;
    QPointer<XLNTextField> m_userNameTextField;
    QPointer<XLNTextField> m_passwordTextField;
    QPointer<XLNButton> m_loginButton;
    QMetaObject::Connection m_buttonConnection;
    QMetaObject::Connection m_returnConnection;
};
