/*
 * Lets the password view act as its own verifier, passing the typed text to the policy together
 * with the document and reporting success to a separate unlock delegate.
 */
#include "ui/controls/DocumentViewPolicyPasswordVerifyViewController.h"

#include "records/DocumentViewPolicy.h"
#include "records/Pt.h"

DocumentViewPolicyPasswordVerifyViewController::DocumentViewPolicyPasswordVerifyViewController(QWidget* parent)
    : PasswordVerifyViewController(parent)
{
    PasswordVerifyViewController::setDelegate(this);
}

bool DocumentViewPolicyPasswordVerifyViewController::passwordVerifyViewControllerVerifyPassword(
    PasswordVerifyViewController* vc, const QString& text)
{
    Q_UNUSED(vc);
    // Without a policy every password is refused.
    return m_policy && m_policy->unlockWithPasswordForPtModel(text, m_pt);
}

void DocumentViewPolicyPasswordVerifyViewController::passwordVerifyViewControllerDidVerifyPassword(
    PasswordVerifyViewController* vc)
{
    Q_UNUSED(vc);
    // The delegate is optional and may have been deleted meanwhile.
    if (auto* delegate = m_unlockDelegate.get())
        delegate->documentViewPolicyPasswordVerifyViewControllerDidUnlock(this);
}
