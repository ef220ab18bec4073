#pragma once

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "ui/XLNViewController.h"

#include <QPointer>

// One goods receipt in the receipt list: start and finish, number, user, the source documents' numbers
// (once its engine has loaded), marks for completed, notes and the documents made at completion, and a
// red Delete for a receipt that may still be deleted.
class ReceiptTranMasterTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit ReceiptTranMasterTableViewCell(QWidget* parent = nullptr);

    void setModelObject(ReceiptTranDetailMethods* engine, bool canDelete);
    void updateUI() override;

    XLNLabel* docNumberLabel() const { return m_docNumber; }
    XLNLabel* idLabel() const { return m_id; }
    XLNButton* deleteButton() const { return m_delete; }
    XLNImageView* completeImageView() const { return m_complete; }

signals:
    void deleteTapped(ReceiptTranMasterTableViewCell* cell);

private:
    QPointer<ReceiptTranDetailMethods> m_engine;
    XLNLabel* m_start;
    XLNLabel* m_finish;
    XLNLabel* m_id;
    XLNLabel* m_iuser;
    XLNLabel* m_docNumber;
    XLNLabel* m_marks;
    XLNImageView* m_complete;
    XLNButton* m_delete;
};
