#pragma once

#include "ui/XLNViewController.h"

#include <memory>

class Ct;
class SalesPaymentTableViewCell;
class SalesPaywayObject;

class SalesPaymentTableViewCellDelegate {
public:
    virtual ~SalesPaymentTableViewCellDelegate() = default;
    virtual void salesPaymentTableViewCellDidClearButtonTapped(SalesPaymentTableViewCell* cell) = 0;
};

// One payment row: the way's image and description, the amount, and a clear button where the screen lets
// the row go (never on a gift-card mirror, a row of the active terminal's way or a booked card approval).
class SalesPaymentTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit SalesPaymentTableViewCell(QWidget* parent = nullptr);
    void applySkin() override;

    void setCt(const std::shared_ptr<Ct>& row, bool removable);
    std::shared_ptr<Ct> ct() const { return m_ct; }
    void setPaymentCellDelegate(SalesPaymentTableViewCellDelegate* delegate) { m_delegate = delegate; }
    XLNButton* clearButton() const { return m_clearButton; }
    XLNLabel* valueLabel() const { return m_valueLabel; }
    XLNImageView* imageView() const { return m_imageView; }

private:
    std::shared_ptr<Ct> m_ct;
    SalesPaymentTableViewCellDelegate* m_delegate = nullptr;
    XLNImageView* m_imageView;
    XLNLabel* m_titleLabel;
    XLNLabel* m_valueLabel;
    XLNButton* m_clearButton;
};

// One payment-way tile: its image and its caption in capitals, dimmed while disabled.
class SalesPaywayCollectionViewCell : public XLNCollectionViewCell {
    Q_OBJECT
public:
    explicit SalesPaywayCollectionViewCell(QWidget* parent = nullptr);
    void applyLanguage() override;
    void setSalesPaywayObject(const std::shared_ptr<SalesPaywayObject>& tile);
    std::shared_ptr<SalesPaywayObject> salesPaywayObject() const { return m_tile; }
    XLNLabel* titleLabel() const { return m_titleLabel; }

private:
    void refresh();
    std::shared_ptr<SalesPaywayObject> m_tile;
    XLNImageView* m_imageView;
    XLNLabel* m_titleLabel;
};
