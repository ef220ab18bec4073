#pragma once

#include "retail/shell/register/CashRegisterViewControllerDelegate.h"
#include "ui/XLNViewController.h"

#include <QPointer>

#include <memory>

class PosTranMaster;

// The popup in which the cashier opens, closes, re-closes, unlocks and deletes register openings; it shows
// one child at a time, the register screen or a cashier resume (skeleton; being written).
class CashRegisterContainerViewController : public XLNViewController, public CashRegisterViewControllerDelegate {
    Q_OBJECT
public:
    explicit CashRegisterContainerViewController(QWidget* parent = nullptr);
    ~CashRegisterContainerViewController() override;

    XLNViewController* parentVC() const { return m_parentVC; }
    void setParentVC(XLNViewController* parentVC) { m_parentVC = parentVC; }
    // 0 open, 1 close; set before the container loads, never changed afterwards.
    int cashRegisterViewType() const { return m_cashRegisterViewType; }
    void setCashRegisterViewType(int type) { m_cashRegisterViewType = type; }
    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster; }

    // Asked by the cashier resume, after the user confirmed.
    virtual void didCashierResumeUnlockCashierButtonTappedForPosTranMaster(
        const std::shared_ptr<PosTranMaster>& posTranMaster);
    virtual void didCashierResumeDeleteCashRegisterButtonTappedForPosTranMaster(
        const std::shared_ptr<PosTranMaster>& posTranMaster);
    void enableNavigationBarButtonItems(bool enable);

protected:
    QPointer<XLNViewController> m_parentVC;
    int m_cashRegisterViewType = 0;
    std::shared_ptr<PosTranMaster> m_posTranMaster;
};
