/*
 * Extends the picker's cell with five labels, which the constructor creates and updateUI fills
 * from the cell's record.
 */
#pragma once

#include "ui/controls/ModelDataPickerTableViewCell.h"

// A candidate source document: date, customer, sequence number, trade code and total, and its tick.
class DocumentTransformDetailTableViewCell : public ModelDataPickerTableViewCell {
    Q_OBJECT
public:
    explicit DocumentTransformDetailTableViewCell(QWidget* parent = nullptr);
    void updateUI() override;

    // The labels are owned by the cell through their Qt parents, so callers must not delete them
    // or use them after the cell has gone.
    XLNLabel* insDateLabel() const { return m_insDateLabel; }
    XLNLabel* customerLabel() const { return m_customerLabel; }
    XLNLabel* seqNumberLabel() const { return m_seqNumberLabel; }
    XLNLabel* documentLabel() const { return m_documentLabel; }
    XLNLabel* totalValueLabel() const { return m_totalValueLabel; }

private:
    XLNLabel* m_insDateLabel;
    XLNLabel* m_customerLabel;
    XLNLabel* m_seqNumberLabel;
    XLNLabel* m_documentLabel;
    XLNLabel* m_totalValueLabel;
};
