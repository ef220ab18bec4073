#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

class PasswordVerifyViewController;

class PasswordVerifyViewControllerDelegate {
public:
    virtual ~PasswordVerifyViewControllerDelegate() = default;
    // Whether the typed text passes. Without an answer of its own the prompt's verified password decides.
    virtual bool passwordVerifyViewControllerVerifyPassword(PasswordVerifyViewController* vc, const QString& text);
    virtual void passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController* vc) { Q_UNUSED(vc); }
};

// Asks for a password in a hidden field. A text that does not pass shows a message and the prompt stays;
// one that passes is reported and the prompt closes. Neither the typed text nor the password it checks
// against (setVerifiedPassword) is ever shown or logged, and a wrong try is wiped from the field.
class PasswordVerifyViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit PasswordVerifyViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void applySkin() override;

    void setDelegate(PasswordVerifyViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The password, or its digest (PasswordDigest), to check against.
    void setVerifiedPassword(const QString& password) { m_verifiedPassword = password; }
    // Verifies against a digest, else compares in constant time; an empty verified password matches nothing.
    bool matchesVerifiedPassword(const QString& text) const;
    // The caption above the field (a translation key); empty hides it.
    void setTitleTranslationKey(const QString& key);

    XLNTextField* passwordTextField() const { return m_field; }
    QString errorText() const;

    // Checks the typed text (the Done item and the Enter key do this).
    void verifyEnteredPassword();
    void didDoneButtonTapped(QObject* sender) override;

    // Centred over the screen.
    void presentFromMyViewController(XLNViewController* from);

private:
    DelegatePointer<PasswordVerifyViewControllerDelegate> m_delegate;
    QString m_verifiedPassword;
    XLNLabel* m_titleLabel;
    XLNTextField* m_field;
    XLNLabel* m_errorLabel;
    XLNButton* m_confirmButton;
};
