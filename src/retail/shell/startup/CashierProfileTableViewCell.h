#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"

#include <limits>

class CashierProfileTableViewCell;

// What the cashier's rows ask of the start-up screen; every operation is optional.
class CashierProfileTableViewCellDelegate {
public:
    virtual ~CashierProfileTableViewCellDelegate() = default;
    virtual void cashierProfileTableViewCellDidStartShiftButtonTapped(CashierProfileTableViewCell* cell,
                                                                      XLNButton* button)
    {
        Q_UNUSED(cell); Q_UNUSED(button);
    }
    virtual void cashierProfileTableViewCellDidEndShiftButtonTapped(CashierProfileTableViewCell* cell,
                                                                    XLNButton* button)
    {
        Q_UNUSED(cell); Q_UNUSED(button);
    }
    virtual void cashierProfileTableViewCellDidChangeChashierButtonTapped(CashierProfileTableViewCell* cell,
                                                                          XLNButton* button)
    {
        Q_UNUSED(cell); Q_UNUSED(button);
    }
    virtual void cashierProfileTableViewCellDidOpenCashRegisterButtonTapped(CashierProfileTableViewCell* cell,
                                                                            XLNButton* button)
    {
        Q_UNUSED(cell); Q_UNUSED(button);
    }
    virtual void cashierProfileTableViewCellDidCloseCashRegisterButtonTapped(CashierProfileTableViewCell* cell,
                                                                             XLNButton* button)
    {
        Q_UNUSED(cell); Q_UNUSED(button);
    }
    // The row's button was tapped while faded: the delegate says why.
    virtual void cashierProfileTableViewCellDidTapFadedButton(CashierProfileTableViewCell* cell, XLNButton* button)
    {
        Q_UNUSED(cell); Q_UNUSED(button);
    }
};

inline const QString CashierProfileShiftCellIdentifier = QStringLiteral("shiftCellIndentifier");
inline const QString CashierProfileCashRegisterCellIdentifier = QStringLiteral("cashRegisterCellIdentifier");

// One of the two cashier rows, told apart by its reuse identifier: the shift row (start or end the
// cashier's shift) and the cash-register row (change cashier, open or close the register). Its state is
// derived from the retail globals and the current attendance each time it is refreshed.
class CashierProfileTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    enum CellType {
        StartShift = 0,
        EndShift = 1,
        ChangeCashier = 2,
        OpenCashRegister = 3,
        CloseCashRegister = 4,
        NoType = std::numeric_limits<int>::max(),
    };

    explicit CashierProfileTableViewCell(QWidget* parent = nullptr);

    // Sets the delegate and derives the row again.
    void refreshViewWithDelegate(CashierProfileTableViewCellDelegate* delegate);
    // Sends the delegate the operation of the row's type (nothing without a type or a delegate).
    void didCashierActionButtonTapped(XLNButton* button);

    int cellType() const { return m_cellType; }
    bool isShiftRow() const { return reuseIdentifier() == CashierProfileShiftCellIdentifier; }
    // The action button's caption of a type.
    static QString actionTranslationKeyForCellType(int type);

    void awakeFromNib() override;
    void applySkin() override;

    XLNView* containerView() const { return m_containerView; }
    XLNView* infoView() const { return m_infoView; }
    XLNButton* cashierActionButton() const { return m_cashierActionButton; }
    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNLabel* dateLabel() const { return m_dateLabel; }
    XLNLabel* timeLabel() const { return m_timeLabel; }

private:
    void showInfo(const QString& titleKey, const QDateTime& date);

    DelegatePointer<CashierProfileTableViewCellDelegate> m_delegate;
    XLNView* m_containerView;
    XLNView* m_infoView;
    XLNImageView* m_dateImageView;
    XLNImageView* m_timeImageView;
    XLNLabel* m_titleLabel;
    XLNLabel* m_dateLabel;
    XLNLabel* m_timeLabel;
    XLNButton* m_cashierActionButton;
    int m_cellType = NoType;
};
