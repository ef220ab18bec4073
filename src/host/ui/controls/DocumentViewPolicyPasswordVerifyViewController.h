#pragma once

#include "ui/controls/PasswordVerifyViewController.h"

#include <memory>

class DocumentViewPolicy;
class DocumentViewPolicyPasswordVerifyViewController;
class Pt;

class DocumentViewPolicyPasswordVerifyDelegate {
public:
    virtual ~DocumentViewPolicyPasswordVerifyDelegate() = default;
    // The policy was unlocked for every line of the document.
    virtual void documentViewPolicyPasswordVerifyViewControllerDidUnlock(
        DocumentViewPolicyPasswordVerifyViewController* vc) = 0;
};

// Unlocks a locked column of a document with the policy's password. The typed text is checked against the
// stored digest only; a wrong one says so and the column stays locked.
class DocumentViewPolicyPasswordVerifyViewController : public PasswordVerifyViewController,
                                                       private PasswordVerifyViewControllerDelegate {
    Q_OBJECT
public:
    explicit DocumentViewPolicyPasswordVerifyViewController(QWidget* parent = nullptr);

    void setPtModel(const std::shared_ptr<Pt>& pt) { m_pt = pt; }
    std::shared_ptr<Pt> ptModel() const { return m_pt; }
    void setMyInfoObject(const std::shared_ptr<DocumentViewPolicy>& policy) { m_policy = policy; }
    std::shared_ptr<DocumentViewPolicy> myInfoObject() const { return m_policy; }
    void setUnlockDelegate(DocumentViewPolicyPasswordVerifyDelegate* delegate) { m_unlockDelegate = delegate; }

private:
    bool passwordVerifyViewControllerVerifyPassword(PasswordVerifyViewController* vc, const QString& text) override;
    void passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController* vc) override;

    std::shared_ptr<Pt> m_pt;
    std::shared_ptr<DocumentViewPolicy> m_policy;
    DelegatePointer<DocumentViewPolicyPasswordVerifyDelegate> m_unlockDelegate;
};
