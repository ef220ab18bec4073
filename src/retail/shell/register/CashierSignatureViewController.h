#pragma once

#include "retail/shell/register/CashierSignatureViewControllerDelegate.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

#include <memory>

class PosTranMaster;
class PosTranMasterSignature;

// The closing status, notes and signature of a just-closed opening (skeleton; being written).
class CashierSignatureViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit CashierSignatureViewController(QWidget* parent = nullptr);
    ~CashierSignatureViewController() override;

    CashierSignatureViewControllerDelegate* cashierSignatureVCDelegate() const { return m_delegate.get(); }
    void setCashierSignatureVCDelegate(CashierSignatureViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The resume's own instance: edits show on it at once and are undone when the screen is left unsaved.
    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster.lock(); }
    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster) { m_posTranMaster = posTranMaster; }

private:
    DelegatePointer<CashierSignatureViewControllerDelegate> m_delegate;
    std::weak_ptr<PosTranMaster> m_posTranMaster;
};
