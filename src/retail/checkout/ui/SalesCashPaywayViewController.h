/*
 * Lets the payment screen collect a cash amount on a sheet of its own and get it back through a
 * delegate. The payment screen sets the view type, payway, remaining value and delegate first,
 * then presents the sheet in a container. The amounts live in one CashTender, which cashValue()
 * and returnValue() read directly. On Done the payment screen reads cashValue() and payway() back
 * from the controller it is given.
 */
#pragma once

#include "retail/checkout/CashTender.h"
#include "retail/checkout/ui/CashPieceTile.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNViewController.h"
#include "ui/controls/EditDelegateValue.h"

#include <memory>
#include <optional>

class NumPadViewController;
class Payway;
class SalesCashPaywayViewController;

class SalesCashPaywayViewControllerDelegate {
public:
    virtual ~SalesCashPaywayViewControllerDelegate() = default;
    // The call carries no amount, so the receiver asks vc for it. With 20 remaining and 50 in
    // cash, the payment screen passes 50 on for the row and shows the change that comes back. With
    // 20 remaining and 5 in cash, it first sets its remaining value to 5 and then adds a row for
    // that.
    virtual void salesCashPaywayViewControllerDidDoneButtonTapped(SalesCashPaywayViewController* vc, QObject* button) = 0;
};

// The cash handed over, counted on note and coin tiles or typed on the pad, with what is still due
// (in parentheses, negative when change is owed). Done hands the cash given to the payment screen.
class SalesCashPaywayViewController : public XLNViewController,
                                      public EditDelegateValue,
                                      public TopContainerViewControllerDelegate {
    Q_OBJECT
public:
    explicit SalesCashPaywayViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;
    void applySkin() override;
    void applyLanguage() override;
    void didDoneButtonTapped(QObject* sender) override;
    // The counted notes and coins are not dropped by a stray tap beside the sheet.
    bool dismissesOnOutsideTap() const override { return false; }

    // 1 counter first, 2 pad first.
    void setCashScreenViewType(int type) { m_viewType = type; }
    void setPayway(const std::shared_ptr<Payway>& payway) { m_payway = payway; }
    std::shared_ptr<Payway> payway() const { return m_payway; }
    void setRemainingValue(std::optional<double> value);
    // Kept as a plain pointer without ownership, so the delegate must outlive this controller or
    // be cleared first.
    void setDelegate(SalesCashPaywayViewControllerDelegate* delegate) { m_delegate = delegate; }

    // Passed on as the tender gives it; the payment screen rounds it before comparing it with what
    // remains.
    double cashValue() const { return m_tender.cashValue(); }
    double returnValue() const { return m_tender.returnValue(); }
    // A reference into this controller: it shows later changes and must not be kept after the
    // controller is gone.
    const CashTender& tender() const { return m_tender; }

    void didBankNoteTapped(int index);
    void didCoinTapped(int index);
    void didExactlyButtonTapped();
    void didCancelButtonTapped();
    void didCoinButtonTapped();
    void didNumButtonTapped();
    bool isPadShown() const { return m_padShown; }
    NumPadViewController* numPadViewController();
    XLNLabel* cashValueLabel() const { return m_cashValueLabel; }
    XLNLabel* dueTitleLabel() const { return m_dueTitleLabel; }
    XLNLabel* returnValueLabel() const { return m_returnValueLabel; }
    XLNButton* exactlyButton() const { return m_exactlyButton; }
    // The switches between the notes and coins and the number pad.
    XLNButton* coinModeButton() const { return m_coinModeButton; }
    XLNButton* numModeButton() const { return m_numModeButton; }
    // The list is a copy, but its pointers lead to the sheet's own tiles.
    QList<CashPieceTile*> bankNoteButtons() const { return m_noteButtons; }
    QList<CashPieceTile*> coinButtons() const { return m_coinButtons; }

    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;
    // The payment screen adds this controller to the container's delegates after presenting it, if
    // a container was returned.
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;
    void topContainerViewControllerWillAppear(TopContainerViewController* container) override;

private:
    void refreshLabels();
    void showPad(bool pad);

    // Held by value, so each new sheet starts with its own tender.
    CashTender m_tender;
    // The payment screen opens this sheet just for 1 or 2; with another setting, a tap on cash
    // adds a row for what remains at once.
    int m_viewType = 1;
    std::shared_ptr<Payway> m_payway;
    SalesCashPaywayViewControllerDelegate* m_delegate = nullptr;
    // Null at construction, so code reading the field directly must allow for no pad.
    NumPadViewController* m_numPad = nullptr;
    bool m_padShown = false;
    XLNLabel* m_dueTitleLabel = nullptr;
    XLNLabel* m_cashValueLabel;
    XLNLabel* m_returnValueLabel;
    XLNButton* m_exactlyButton;
    XLNButton* m_cancelButton;
    XLNButton* m_coinModeButton;
    XLNButton* m_numModeButton;
    QWidget* m_collectionsContainerView;
    QWidget* m_numPadContainerView;
    QList<CashPieceTile*> m_noteButtons;
    QList<CashPieceTile*> m_coinButtons;
};
