#pragma once

#include "retail/shell/register/CashRegisterTranViewControllerDelegate.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <QPointer>

#include <memory>
#include <optional>

class NumPadViewController;
class PosTranMaster;
class PosTranDetail;

// The transfer of the register's cash at closing, less the float that stays in it. Shows the total cash,
// the stated initial value and the amount in transfer (typed anew when the register's settings allow it),
// and hands the transfer records to the closing screen, which saves them with the closing. Nothing is
// saved here.
class CashRegisterTranViewController : public XLNViewController,
                                       public XLNTableViewDataSource,
                                       public NumPadViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr double RowHeight = 60.0;

    explicit CashRegisterTranViewController(QWidget* parent = nullptr);
    ~CashRegisterTranViewController() override;

    void setPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster) { m_posTranMaster = posTranMaster; }
    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster.lock(); }
    // The closing's counted-cash line; the transfer line is numbered after it.
    void setPosTranDetail(const std::shared_ptr<PosTranDetail>& posTranDetail) { m_posTranDetail = posTranDetail; }
    std::shared_ptr<PosTranDetail> posTranDetail() const { return m_posTranDetail.lock(); }
    // Previous balance + cash taken + stated initial value.
    std::optional<double> totalCashValue() const { return m_totalCashValue; }
    void setTotalCashValue(std::optional<double> value) { m_totalCashValue = value; }
    CashRegisterTranViewControllerDelegate* cashRegisterTranDelegate() const { return m_delegate.get(); }
    void setCashRegisterTranDelegate(CashRegisterTranViewControllerDelegate* delegate) { m_delegate = delegate; }

    // The amount in transfer: computed with the rows, then as typed on the pad.
    std::optional<double> transferValue();

    // [total, initial value, amount in transfer], rounded to cents; also sets the field's editability.
    QList<double> getValuesArrayForTransfer();
    // "labelTotalCash", "labelInitialStated", "labelInTransfer" with their amounts, built once.
    ModelDataPickerObjectList cashierTransferDetailsArray();
    ModelDataPickerObjectList getCashierTransferDetailsArray() { return cashierTransferDetailsArray(); }
    // Whether the cashier may type another amount (`initial_value_logic` 1).
    bool isTransferValueEditable() const { return m_transferValueEditable; }

    // A new set on every call: [transfer line, leaving payment row, entering payment row when the payment
    // document type has a counterpart]. Empty without the opening.
    RecordList createTransferModelsToSaveArray();

    // The field never edits by itself: a tap opens the number pad when typing is allowed (returns the pad).
    bool textFieldShouldBeginEditing(QLineEdit* textField);
    NumPadViewController* presentTransferValueNumPad();

    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void didDoneButtonTapped(QObject* sender) override;

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;

    XLNTableView* cashierTransferDetailsTableView() const { return m_tableView; }
    XLNTextField* cashierTransferValueTextField() const { return m_valueTextField; }
    XLNLabel* cashierTransferTitleLabel() const { return m_titleLabel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTransferValue();

    std::weak_ptr<PosTranMaster> m_posTranMaster;
    std::weak_ptr<PosTranDetail> m_posTranDetail;
    std::optional<double> m_totalCashValue;
    std::optional<double> m_transferValue;
    std::optional<ModelDataPickerObjectList> m_cashierTransferDetailsArray;
    bool m_transferValueEditable = false;
    DelegatePointer<CashRegisterTranViewControllerDelegate> m_delegate;

    XLNView* m_cashierDetailsView;
    XLNView* m_cashierTransferView;
    XLNTableView* m_tableView;
    XLNLabel* m_titleLabel;
    XLNTextField* m_valueTextField;
    QPointer<NumPadViewController> m_numPad;
};
