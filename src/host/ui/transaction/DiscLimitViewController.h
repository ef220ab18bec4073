#pragma once

#include "ui/XLNViewController.h"

#include <QPointer>

#include <memory>

class Pt;
class TransactionsObject;
class TransactionsActionProtocol;

// The discount-limit picker of a document: one row per limit the document may be put under (its
// description and percentage, the applied one marked) and a row without a limit. A tap answers the
// delegate with the chosen code under "disc_limit" (a null value for no limit) and closes.
class DiscLimitViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit DiscLimitViewController(QWidget* parent = nullptr);

    // Held, not owned.
    void setDelegate(TransactionsActionProtocol* delegate, QObject* delegateObject);
    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran);
    // For one line (the line editor's working copy): one row per policy that covers the line (its limit's
    // description and percentage, the line's selected one marked). A tap answers the policy's id as text
    // under "disc_limit_policy_data_id".
    void loadWithTransactionObjectForPt(const std::shared_ptr<TransactionsObject>& tran, const std::shared_ptr<Pt>& pt);
    bool isForPt() const { return m_forPt; }
    // The codes of the rows, in order (an empty code: no limit).
    QStringList rowCodes() const { return m_codes; }
    void didSelectDiscLimitCode(const QString& code);

    void loadView() override;
    void viewDidLoad() override;
    void applyLanguage() override;

private:
    void refreshView();

    TransactionsActionProtocol* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    std::weak_ptr<TransactionsObject> m_tran;
    std::shared_ptr<Pt> m_pt;
    bool m_forPt = false;
    QWidget* m_rowsHost = nullptr;
    QStringList m_codes;
};
