#pragma once

#include "retail/history/ui/details/TransactionHistoryDetailsViewController.h"
#include "retail/sale/ui/SalesHistoryScreens.h"

// The details of a sale opened from the sales history: continue, transform and delete go back to the sale
// screen that opened the history, and the whole history presentation closes.
class SalesHistoryDetailsViewController : public TransactionHistoryDetailsViewController {
    Q_OBJECT
public:
    explicit SalesHistoryDetailsViewController(QWidget* parent = nullptr);
    static QString storyboardIdentifier() { return QStringLiteral("SalesHistoryDetailsViewController"); }
    static QString xibName() { return TransactionHistoryDetailsViewController::xibName(); }

    void setSalesHistoryDetailDelegate(XLNViewController* delegate) { m_delegate = delegate; }
    SalesHistoryDetailsViewControllerDelegate* salesHistoryDetailDelegate() const;

    void continueTranasactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void transformTranasactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void shouldDeleteTransactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry) override;
    bool deleteTransactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry) override;

private:
    void tellDelegate(const std::shared_ptr<ModelDataPickerObject>& entry);
    // Closes the history presentation this screen belongs to.
    void dismissHistory();

    QPointer<XLNViewController> m_delegate;
};
