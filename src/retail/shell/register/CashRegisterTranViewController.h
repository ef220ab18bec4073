#pragma once

#include "retail/shell/register/CashRegisterTranViewControllerDelegate.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

#include <memory>
#include <optional>

class PosTranMaster;
class PosTranDetail;

// The transfer of the register's surplus cash at closing (skeleton; being written).
class CashRegisterTranViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit CashRegisterTranViewController(QWidget* parent = nullptr);
    ~CashRegisterTranViewController() override;

    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster) { m_posTranMaster = posTranMaster; }
    void setPosTranDetail(const std::shared_ptr<PosTranDetail>& posTranDetail) { m_posTranDetail = posTranDetail; }
    std::optional<double> totalCashValue() const { return m_totalCashValue; }
    void setTotalCashValue(std::optional<double> value) { m_totalCashValue = value; }
    CashRegisterTranViewControllerDelegate* cashRegisterTranDelegate() const { return m_delegate.get(); }
    void setCashRegisterTranDelegate(CashRegisterTranViewControllerDelegate* delegate) { m_delegate = delegate; }

private:
    std::weak_ptr<PosTranMaster> m_posTranMaster;
    std::weak_ptr<PosTranDetail> m_posTranDetail;
    std::optional<double> m_totalCashValue;
    DelegatePointer<CashRegisterTranViewControllerDelegate> m_delegate;
};
