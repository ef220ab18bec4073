#pragma once

#include "retail/checkout/CardCharges.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/checkout/terminal/TcpSocketConnectionMethods.h"
#include "retail/checkout/ui/SalesCardPaywayViewController.h"
#include "retail/checkout/ui/SalesCardRequestCell.h"
#include "retail/checkout/ui/SalesCashPaywayViewController.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"
#include "ui/controls/EditDelegateValue.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <QPointer>

#include <memory>

class CardApproval;
class CardRequest;
class GiftcardSearchViewController;
class ModelDataPickerTableViewController;
class SalesPaywayObject;

// The payment screen: the amount due split over payment rows, taken from the way tiles, with what remains,
// the change and Done. For a document not yet finished Done hands the rows to the document and tells the
// sale screen, which finishes it; for a finished document (opened from the history) "labelUpdate" replaces
// its stored rows in one transaction and Close leaves them as they were.
class SalesPaymentViewController : public XLNViewController,
                                   public SalesPaymentScreen,
                                   public XLNTableViewDataSource,
                                   public XLNCollectionViewDataSource,
                                   public SalesPaymentTableViewCellDelegate,
                                   public ModelDataPickerViewControllerDelegate,
                                   public EditDelegateValue,
                                   public NumPadViewControllerDelegate,
                                   public SalesCashPaywayViewControllerDelegate,
                                   public SalesCardPaywayViewControllerDelegate,
                                   public TcpSocketConnectionMethodsDelegate,
                                   public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    explicit SalesPaymentViewController(QWidget* parent = nullptr);
    ~SalesPaymentViewController() override;

    static QString storyboardName() { return SalesCheckoutScreens::StoryboardName; }
    static QString storyboardIdentifier() { return SalesCheckoutScreens::PaymentIdentifier; }

    // SalesPaymentScreen
    void setTranObject(const std::shared_ptr<SalesTransactionObject>& object) override;
    void setTransactionDelegate(TransactionsActionProtocol* delegate) override { m_transactionDelegate = delegate; }
    void refreshSelectedPaywaysWithNewPaywayDoctype(const QString& paywayDoctypeCode) override;
    std::optional<double> getTransactionsChangesValue() const override;
    void couldNotFinilizeTransaction() override;
    // A payment under way is not dropped by a stray tap beside the sheet.
    bool dismissesOnOutsideTap() const override { return false; }

    // Hooks
    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void applySkin() override;
    void applyLanguage() override;
    void didDoneButtonTapped(QObject* sender) override;
    void didCloseButtonTapped(QObject* sender) override;

    // Rows
    double totalPayValue() const { return m_rows.totalPayValue(); }
    double remainingValue() const { return m_rows.remainingValue(); }
    QList<std::shared_ptr<Ct>> selectedPaywayMethodsArray() { return paymentRows().rows(); }
    std::shared_ptr<Ct> createCtAndAddToArrayForPayway(const std::shared_ptr<Payway>& payway);
    std::shared_ptr<Ct> createCtAndAddToArrayForPaywayAndValue(const std::shared_ptr<Payway>& payway, double value);
    void checkBottomViewStatusForSumAndCashValue(std::optional<double> change);
    // Opens the pad over a row (not a gift-card mirror); its maximum is what remains plus the row.
    NumPadViewController* editRowAtIndex(int index);

    // Tiles
    QList<std::shared_ptr<SalesPaywayObject>> availablePaywayObjectArray();
    void didSelectTileAtIndex(int index);
    ModelDataPickerObjectList getCardPaywayObjectFromArray(const QList<std::shared_ptr<Payway>>& payways);

    // Widgets, for tests and the sale screen's checks.
    XLNButton* doneButton() const { return m_doneButton; }
    XLNLabel* valueTitleLabel() const { return m_valueTitleLabel; }
    XLNLabel* valueDataLabel() const { return m_valueDataLabel; }
    XLNLabel* changeDataLabel() const { return m_changeDataLabel; }
    XLNLabel* footerLabel() const { return m_footerLabel; }
    XLNTableView* paywayTableView() const { return m_paywayTableView; }
    XLNCollectionView* paywayCollectionView() const { return m_paywayCollectionView; }
    QWidget* bottomView() const { return m_bottomView; }

    // XLNTableViewDataSource
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    // XLNCollectionViewDataSource
    int collectionViewNumberOfItemsInSection(XLNCollectionView* collectionView, int section) override;
    XLNCollectionViewCell* collectionViewCellForItemAtIndexPath(XLNCollectionView* collectionView,
                                                                const XLNIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(XLNCollectionView* collectionView, const XLNIndexPath& indexPath) override;
    bool collectionViewShouldSelectItemAtIndexPath(XLNCollectionView* collectionView, const XLNIndexPath& indexPath) override;

    void salesPaymentTableViewCellDidClearButtonTapped(SalesPaymentTableViewCell* cell) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItemsArray(ModelDataPickerTableViewController* picker,
                                                                  const ModelDataPickerObjectList& items) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;
    void salesCashPaywayViewControllerDidDoneButtonTapped(SalesCashPaywayViewController* vc, QObject* button) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    // Card payments on the active terminal: the card amount screen hands over the amount, the terminal
    // client reports the outcome. A confirmed amount becomes a row; one that covers the rest runs Done.
    SalesCardPaywayViewController* openCardPaywayForPayway(const std::shared_ptr<Payway>& payway);
    void salesCardPaywayViewControllerDidDoneButtonTappedWithCardPayValueAndPayway(
        SalesCardPaywayViewController* vc, QObject* sender, double cardPayValue,
        const std::shared_ptr<Payway>& payway) override;
    void tcpSocketConnectionMethodsFinalizeTransactionWithTcpSocketConnectionObjectForPaywayWithError(
        TcpSocketConnectionMethods* client, const TcpSocketConnectionObject& object,
        const std::shared_ptr<Payway>& payway, const Error& error) override;
    void tcpSocketConnectionMethodsConnectionTimeoutError(TcpSocketConnectionMethods* client, const Error& error) override;
    TcpSocketConnectionMethods* socketConnectionMethods() const { return m_socketConnectionMethods; }
    bool isWaitingForTerminal() const { return m_waitingForTerminal; }
    // The card payments of this sale not yet rows (sent without a stored answer, its exchange still running
    // or dead with an earlier process; or approved but not yet written with the sale): each is a row of the
    // payment list below the payment rows, its amount held, Done off until it is settled. Read from the store.
    bool hasUnansweredCardRequest() const;
    QList<std::shared_ptr<CardRequest>> listedCardRequests() const;
    // The cashier's answer on a request's row.
    void answerCardRequest(const std::shared_ptr<CardRequest>& request, SalesCardRequestCell::Answer answer);
    // The row of the payment list that shows `request`, nullptr when none is made.
    SalesCardRequestCell* cellForCardRequest(const std::shared_ptr<CardRequest>& request) const;
    // Other -> a gift-card way: the gift-card sheet (number, balance, redemption), never a bare row.
    GiftcardSearchViewController* openGiftcardSheet();

private:
    std::shared_ptr<SalesTransactionObject> salesTranObject() const { return m_tranObject.lock(); }
    bool isFinalized() const;
    // A tap on a faded payment tile: why no way can be added now.
    void sayWhyTilesAreFaded();
    SalesPaymentRows& paymentRows();
    void reloadRows();
    void refreshFooter();
    void setDoneEnabled(bool enabled);
    bool doneFinalized();
    // Hands the cashier's rows to the unfinished sale (kept with it when parked), so they outlive this screen;
    // the card rows beside them are the store's.
    void keepRowsWithSale();

    std::weak_ptr<SalesTransactionObject> m_tranObject;
    TransactionsActionProtocol* m_transactionDelegate = nullptr;
    SalesPaymentRows m_rows;
    bool m_rowsMade = false;
    // Why the sale's payment rows could not be read; the rows are read again at the next ask.
    Error m_rowsUnread;
    // Says so when the rows could not be read, with Done off: true then.
    bool rowsUnreadSaid();
    QList<std::shared_ptr<Ct>> m_initialPaywayMethodsArray;
    QList<std::shared_ptr<SalesPaywayObject>> m_tiles;
    bool m_tilesMade = false;
    bool m_shouldRefreshView = false;
    double m_change = 0;
    QPointer<TcpSocketConnectionMethods> m_socketConnectionMethods;
    bool m_waitingForTerminal = false;
    // The alert that the terminal gave no answer: it goes when the exchange ends (an answer came, or the
    // screen went), so it never waits under a later screen for the next sale.
    QPointer<AlertControllerMethods> m_noAnswerAlert;
    bool m_handedOver = false;
    void endWaitingForTerminal(TcpSocketConnectionMethods* client);
    // The card charges the list shows below the rows, as stored.
    QList<CardCharges::Pending> m_pending;
    // The last read of the card charges failed (and the cashier was told).
    bool m_cardChargesUnread = false;
    // Has the store bring the rows in line with the sale's card charges and reads those still pending.
    // False, with why, when the card charges could not be read: the sale is then not handed over.
    bool readCardCharges(Error* error = nullptr);
    // Reads the sale's card charges again and shows them: the one road by which a card outcome reaches the screen.
    void showStoredCardState();
    void cardChargesChanged(qint64 saleMap, const QString& salePda);
    // A tap on the faded Complete: what is left to pay, or the card payment that awaits its answer.
    void sayWhyDoneIsFaded();
    // The approval a row stands for: waiting for this sale, or booked with it once finished.
    Fetched<std::shared_ptr<CardApproval>> approvalOfRow(const Ct& row) const;
    bool isRowRemovable(const Ct& row) const;
    // Gift cards are redeemed through their sheet, offered only where it can open.
    bool canOpenGiftcardSheet() const;
    void giftcardSheetClosed();

    XLNCollectionView* m_paywayCollectionView;
    XLNTableView* m_paywayTableView;
    XLNLabel* m_footerLabel;
    XLNView* m_bottomView;
    XLNLabel* m_valueTitleLabel;
    XLNLabel* m_valueDataLabel;
    XLNLabel* m_changeTitleLabel;
    XLNLabel* m_changeDataLabel;
    XLNButton* m_doneButton;
};
