#pragma once

#include "ui/XLNViewController.h"

#include <memory>

class QVBoxLayout;
class TransactionsObject;
class VoucherTran;

// Vouchers redeemed on a sale (a bottom sheet): a code typed or scanned, Redeem, and the list of the
// sale's vouchers, each with Remove; under it the vouchers' discount and what is left to pay. A refused
// code shows its reason (unknown, expired, already redeemed ...) and stays in the field.
class VoucherRedeemSearchViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit VoucherRedeemSearchViewController(QWidget* parent = nullptr);

    void applySkin() override;
    void applyLanguage() override;

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& object);
    std::shared_ptr<TransactionsObject> tranObject() const { return m_tranObject.lock(); }

    bool didRedeemButtonTapped();
    bool didRemoveVoucherTran(const std::shared_ptr<VoucherTran>& row);
    void reloadRows();

    XLNTextField* codeField() const { return m_codeField; }
    XLNLabel* messageLabel() const { return m_messageLabel; }
    XLNLabel* discountValueLabel() const { return m_discountValueLabel; }
    XLNLabel* payValueLabel() const { return m_payValueLabel; }
    XLNButton* redeemButton() const { return m_redeemButton; }
    QList<XLNButton*> removeButtons() const { return m_removeButtons; }

private:
    std::weak_ptr<TransactionsObject> m_tranObject;
    // The reason of the last refusal, shown again in the current language.
    Error m_error;
    XLNLabel* m_titleLabel;
    XLNTextField* m_codeField;
    XLNButton* m_redeemButton;
    XLNLabel* m_messageLabel;
    QWidget* m_rowsView;
    QVBoxLayout* m_rowsLayout;
    XLNLabel* m_emptyLabel;
    XLNLabel* m_discountTitleLabel;
    XLNLabel* m_discountValueLabel;
    XLNLabel* m_payTitleLabel;
    XLNLabel* m_payValueLabel;
    QList<XLNButton*> m_removeButtons;
};
