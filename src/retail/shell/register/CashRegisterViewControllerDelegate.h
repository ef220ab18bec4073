#pragma once

#include <QtGlobal>

class CashRegisterViewController;

// What the register screen tells its container. Every answer is optional.
class CashRegisterViewControllerDelegate {
public:
    virtual ~CashRegisterViewControllerDelegate() = default;
    // After every successful save: false after an opening, true after a completed closing.
    virtual void cashRegisterViewControllerShouldLoadCashierResumeVC(CashRegisterViewController* vc, bool load)
    {
        Q_UNUSED(vc); Q_UNUSED(load);
    }
    // A past closing was tapped in the opening list; true for the newest one only.
    virtual void cashRegisterViewControllerLoadCashierResumeWithUnlockButton(CashRegisterViewController* vc,
                                                                             bool unlockButton)
    {
        Q_UNUSED(vc); Q_UNUSED(unlockButton);
    }
    virtual void cashRegisterViewControllerShouldDismissContainerViewController(CashRegisterViewController* vc,
                                                                                bool dismiss)
    {
        Q_UNUSED(vc); Q_UNUSED(dismiss);
    }
};
