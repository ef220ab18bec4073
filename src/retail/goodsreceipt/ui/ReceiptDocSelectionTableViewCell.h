#pragma once

#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"
#include "ui/XLNViewController.h"

// One back-office document in the choice of documents: date, type, number, trade code, notes and its
// status (pending: the text; completed: the tick). Made as a column header with loadAsHeader.
class ReceiptDocSelectionTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit ReceiptDocSelectionTableViewCell(QWidget* parent = nullptr);

    void setModelObject(const ReceiptDocSelectionObjectPtr& doc);
    ReceiptDocSelectionObjectPtr modelObject() const { return m_doc; }
    void updateUI() override;
    void loadAsHeader();
    void shouldEnableCellSelection(bool enable);

    XLNLabel* statusLabel() const { return m_statusLabel; }
    XLNImageView* statusImageView() const { return m_statusImageView; }

private:
    ReceiptDocSelectionObjectPtr m_doc;
    XLNLabel* m_insDateLabel;
    XLNLabel* m_doccodeLabel;
    XLNLabel* m_seqNumberLabel;
    XLNLabel* m_tradecodeLabel;
    XLNLabel* m_notesLabel;
    XLNLabel* m_statusLabel;
    XLNImageView* m_statusImageView;
};
