#pragma once

#include "ui/controls/ModelTableViewCell.h"

inline const QString CashierDetailsCellIdentifier = QStringLiteral("cashierDetailsCellIdentifier");

// One line of the shift's totals: its model object is a SalesReportInfoObject; the amount shows as
// currency, a line without an amount shows its text.
class CashierDetailsTableViewCell : public ModelTableViewCell {
    Q_OBJECT
public:
    explicit CashierDetailsTableViewCell(QWidget* parent = nullptr);

    void updateUI() override;
    void applySkin() override;

    XLNLabel* detailDataLabel() const { return m_detailDataLabel; }
    XLNLabel* detailTitleLabel() const { return m_detailTitleLabel; }

private:
    XLNView* m_containerView;
    XLNLabel* m_detailDataLabel;
    XLNLabel* m_detailTitleLabel;
};
