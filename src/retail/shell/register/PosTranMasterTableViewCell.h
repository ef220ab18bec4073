#pragma once

#include "ui/XLNViewController.h"

#include <memory>
#include <optional>

class PosTranMaster;

// One past closing in the register's opening list: when it finished, who closed it and how the closing
// was signed.
class PosTranMasterTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    static constexpr int RowHeight = 55;
    // States of the tick image.
    enum TickState { TickSignedSuccess = 0, TickSignedWithDoubt = 4 };

    explicit PosTranMasterTableViewCell(QWidget* parent = nullptr);

    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster; }
    // Stores the closing and fills the row.
    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster);
    void updateCellUI();

    void applySkin() override;
    void applyLanguage() override;

    XLNLabel* dateDataLabel() const { return m_dateDataLabel; }
    XLNLabel* timeDataLabel() const { return m_timeDataLabel; }
    XLNLabel* cashierNameLabel() const { return m_cashierNameLabel; }
    XLNImageView* tickImageView() const { return m_tickImageView; }
    // The closing cashier's photo, or the fixed user picture.
    XLNImageView* cashierImageView() const { return m_cashierImageView; }
    // The tick's state; nothing while the closing has no status.
    std::optional<int> tickState() const { return m_tickState; }

private:
    void applyTickState(int state);

    std::shared_ptr<PosTranMaster> m_posTranMaster;
    std::optional<int> m_tickState;
    XLNImageView* m_dateImageView;
    XLNLabel* m_dateDataLabel;
    XLNImageView* m_timeImageView;
    XLNLabel* m_timeDataLabel;
    XLNImageView* m_tickImageView;
    XLNImageView* m_cashierImageView;
    XLNLabel* m_cashierNameLabel;
    XLNImageView* m_arrowImageView;
};
