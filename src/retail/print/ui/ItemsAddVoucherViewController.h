#pragma once

#include "core/Error.h"
#include "ui/XLNViewController.h"

#include <QPointer>

#include <memory>

class ItemsAddVoucherViewController;
#include "retail/print/PrintTranFormObject.h"
class VoucherTran;

// Told after a voucher received its code.
class ItemsAddVoucherVCDelegate {
public:
    virtual ~ItemsAddVoucherVCDelegate() = default;
    virtual void itemsAddVoucherVCDidRefreshValueForVoucherTran(ItemsAddVoucherViewController* vc,
                                                               const std::shared_ptr<VoucherTran>& voucher) = 0;
};

// The code of an issued voucher typed at the counter: trimmed, 1 to 30 letters, digits, "-", "_", "." or "/",
// used by no other voucher. Saved in one transaction; a refused or failed save changes nothing, says why and
// leaves the form open to try again.
class ItemsAddVoucherViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit ItemsAddVoucherViewController(QWidget* parent = nullptr);

    void setDelegate(ItemsAddVoucherVCDelegate* delegate) { m_delegate = delegate; }
    void setPrintFormObject(PrintTranFormObject* job) { m_job = job; }
    void setVoucherTran(const std::shared_ptr<VoucherTran>& voucher);

    void viewDidLoad() override;
    // Save (the right bar button): the typed code.
    void didDoneButtonTapped(QObject* sender) override;

    XLNTextField* codeTextField() const { return m_codeField; }
    XLNLabel* errorLabel() const { return m_errorLabel; }

    // Checks and stores the code on the voucher; false with the reason when it cannot.
    static bool saveVoucherCode(const std::shared_ptr<VoucherTran>& voucher, const QString& typed, Error* error);

private:
    ItemsAddVoucherVCDelegate* m_delegate = nullptr;
    QPointer<PrintTranFormObject> m_job;
    std::shared_ptr<VoucherTran> m_voucher;
    XLNTextField* m_codeField = nullptr;
    XLNLabel* m_errorLabel = nullptr;
};
