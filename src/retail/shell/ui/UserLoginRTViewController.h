#pragma once

#include "app/UserLoginViewController.h"

class LoginView;

// The till's login: the host checks the credentials; this screen decides whether the user gets a new
// attendance and where it belongs. On the start-up login of a device without a store it first asks for the
// store and the cash register (LoginSetupViewController).
class UserLoginRTViewController : public UserLoginViewController {
    Q_OBJECT
public:
    explicit UserLoginRTViewController(QWidget* parent = nullptr);

    LoginView* loginView() const { return m_loginView; }
    // The line under the form: the store's name and the device's register, e.g. "Store A - CR:CR1".
    static QString loginInfoTextForStoreCode(const QString& storeCode);

    void postInit() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void applySkin() override;
    // An attendance not stored yet counts as logged in: the retail globals start the shift, not the login.
    bool isAlreadyLoginUserAttendance(const std::shared_ptr<Attendance>& attendance) override;
    void startNewAttendanceForIuserCodeAndStoreCode(const QString& iuserCode, const QString& storeCode) override;

private:
    void hideBarOnInitialLogin();

    LoginView* m_loginView = nullptr;
};
