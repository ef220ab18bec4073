#pragma once

#include "ui/XLNViewController.h"

#include <QPointer>

#include <memory>

class Attendance;
class PinSecurityViewController;

class PinSecurityViewControllerDelegate {
public:
    virtual ~PinSecurityViewControllerDelegate() = default;
    // The right PIN was given; the screen is closing.
    virtual void pinSecurityViewControllerDidUnlock(PinSecurityViewController* pin) { Q_UNUSED(pin); }
};

// The lock screen: it stays, whatever is tapped, until the user's PIN is given. A user without a PIN
// unlocks with the password, so that nobody is locked out for good.
class PinSecurityViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit PinSecurityViewController(QWidget* parent = nullptr);
    ~PinSecurityViewController() override;

    static QString storyboardName() { return QStringLiteral("SecurityStoryboard"); }
    static QString storyboardIdentifier() { return QStringLiteral("PinSecurityViewController"); }

    // The user whose PIN unlocks: the attendance's user, or a user code.
    void loadWithAttendande(const std::shared_ptr<Attendance>& attendance);
    void loadWithIuserCode(const QString& iuserCode);
    QString iuserCode() const { return m_iuserCode; }

    void setDelegate(PinSecurityViewControllerDelegate* delegate);
    PinSecurityViewControllerDelegate* delegate() const;
    void setIsClosingButtonHidden(bool hidden);
    bool isClosingButtonHidden() const { return m_closingButtonHidden; }

    bool isLocked() const { return m_locked; }
    // Whether a lock screen is on screen now (so a second trigger need not open another).
    static bool isPinScreenVisible();

    // Checks the entered code; right: unlocks, tells the delegate and closes; wrong: says so and clears.
    bool verifyPin(const QString& pin);
    bool usesPasswordInsteadOfPin() const { return m_usesPassword; }
    XLNTextField* pinTextField() const { return m_pinField; }
    XLNLabel* messageLabel() const { return m_messageLabel; }

    void didCloseButtonTapped(QObject* sender) override;
    bool canBeDismissed() const override { return !m_locked; }
    void loadView() override;
    void applySkin() override;
    void applyLanguage() override;
    void viewDidAppearForFirstTime() override;

private:
    void digitTapped(const QString& digit);
    void refreshUser();

    QString m_iuserCode;
    QString m_digest;
    bool m_usesPassword = false;
    bool m_locked = true;
    bool m_closingButtonHidden = false;
    PinSecurityViewControllerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsQObject = false;
    XLNLabel* m_userLabel = nullptr;
    XLNLabel* m_promptLabel = nullptr;
    XLNLabel* m_messageLabel = nullptr;
    XLNTextField* m_pinField = nullptr;
    QWidget* m_keypad = nullptr;
};
