#pragma once

#include "ui/XLNViewController.h"

#include <memory>

class TransactionsObject;

// The loyalty exchange of a document: the products its points can be exchanged for (`gtModelsArray`).
// This system has no source of loyalty points, so the list is empty and the screen says so.
class TransactionExchangeViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit TransactionExchangeViewController(QWidget* parent = nullptr);

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran) { m_tran = tran; }
    // The document's exchanged products; none here.
    static RecordList gtModelsArrayForTransaction(const TransactionsObject* tran)
    {
        Q_UNUSED(tran)
        return {};
    }
    XLNLabel* messageLabel() const { return m_message; }

    void loadView() override;
    void viewDidLoad() override;

private:
    std::weak_ptr<TransactionsObject> m_tran;
    XLNLabel* m_message = nullptr;
};
