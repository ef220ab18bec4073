#pragma once

#include "retail/shell/register/CashRegisterTranViewControllerDelegate.h"
#include "retail/shell/register/CashRegisterViewControllerDelegate.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

#include <memory>

class PosTranMaster;

// The screen on which the cashier opens and closes the device's register (skeleton; being written).
class CashRegisterViewController : public XLNViewController, public CashRegisterTranViewControllerDelegate {
    Q_OBJECT
public:
    enum ViewType { OpenViewType = 0, CloseViewType = 1, CloseAgainViewType = 2 };

    explicit CashRegisterViewController(QWidget* parent = nullptr);
    ~CashRegisterViewController() override;

    int cashRegisterViewType() const { return m_cashRegisterViewType; }
    void setCashRegisterViewType(int type) { m_cashRegisterViewType = type; }
    CashRegisterViewControllerDelegate* cashRegisterDelegate() const { return m_cashRegisterDelegate.get(); }
    void setCashRegisterDelegate(CashRegisterViewControllerDelegate* delegate) { m_cashRegisterDelegate = delegate; }

    // The opening the screen works on: the active one, or a new one; built on first use.
    std::shared_ptr<PosTranMaster> posTranMaster();
    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster) { m_posTranMaster = posTranMaster; }

private:
    int m_cashRegisterViewType = OpenViewType;
    DelegatePointer<CashRegisterViewControllerDelegate> m_cashRegisterDelegate;
    std::shared_ptr<PosTranMaster> m_posTranMaster;
};
