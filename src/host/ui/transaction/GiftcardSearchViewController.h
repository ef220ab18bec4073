#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/EditDelegateValue.h"

#include <QPointer>

#include <memory>

class GiftcardTran;
class NumPadViewController;
class QVBoxLayout;
class TransactionsObject;

// Gift cards of a document: a card number typed or scanned, an amount on the number pad (its display is
// the amount; the pad's Done is not needed), Add, and the
// list of the document's cards, each with Remove.
// - On a gift-card document (the main area of the sale screen) Add issues or pays back a card and the
//   document's total is the sum of the list.
// - On a sale (a bottom sheet) Add redeems the amount from the card as a payment; the sheet shows what is
//   still due and what the cards pay; a refused amount names the card's balance.
// A refused entry shows its reason under the fields and keeps what was typed, so it can be corrected.
class GiftcardSearchViewController : public XLNViewController, public EditDelegateValue {
    Q_OBJECT
public:
    explicit GiftcardSearchViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void viewWillAppear() override;

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& object);
    // What the screen that opens the sheet already has paid otherwise (cards, other ways, charges still
    // unanswered) and is not the card's to pay: the amount offered leaves it out.
    void setPaidOtherwise(double value);
    std::shared_ptr<TransactionsObject> tranObject() const { return m_tranObject.lock(); }
    // True on a sale: Add redeems.
    // The translation key of the sheet's title for the document it works on.
    QString titleKey() const;
    bool isRedeemMode() const;

    // Add with what is typed; true when a row was added.
    bool didAddButtonTapped();
    bool didRemoveGiftcardTran(const std::shared_ptr<GiftcardTran>& row);
    void reloadRows();

    XLNTextField* codeField() const { return m_codeField; }
    NumPadViewController* numPadViewController() const { return m_numPad; }
    XLNLabel* messageLabel() const { return m_messageLabel; }
    XLNLabel* totalValueLabel() const { return m_totalValueLabel; }
    XLNButton* addButton() const { return m_addButton; }
    QList<XLNButton*> removeButtons() const { return m_removeButtons; }

    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;

private:
    // The reason of the last refusal, shown in the current language; a null error clears it.
    void showError(const Error& error);
    void refreshTotals();
    // What is still due, in cents, on a sale.
    qint64 dueCents() const;
    void presetRedeemAmount();
    QList<std::shared_ptr<GiftcardTran>> shownRows() const;

    std::weak_ptr<TransactionsObject> m_tranObject;
    std::optional<double> m_value;
    // The amount the pad was given (what is due) while the cashier has not typed another.
    std::optional<qint64> m_presetCents;
    qint64 m_paidOtherwiseCents = 0;
    Error m_error;
    XLNLabel* m_titleLabel;
    XLNTextField* m_codeField;
    XLNButton* m_addButton;
    XLNLabel* m_messageLabel;
    QWidget* m_rowsView;
    QVBoxLayout* m_rowsLayout;
    XLNLabel* m_emptyLabel;
    XLNLabel* m_totalTitleLabel;
    XLNLabel* m_totalValueLabel;
    XLNLabel* m_infoLabel;
    QWidget* m_numPadContainerView;
    NumPadViewController* m_numPad = nullptr;
    QList<XLNButton*> m_removeButtons;
};
