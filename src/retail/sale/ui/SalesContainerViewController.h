#pragma once

#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/sale/ui/SalesHistoryScreens.h"
#include "retail/history/RetailTransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/MenuItemDelegate.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/transaction/TransactionMainViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QPointer>

class DataPickerCollectionViewController;
class SalesCustomerDiscountView;
class SalesCustomerSearchView;
class SalesPaymentScreen;
class SalesSummaryScreen;
class SalesTransactionObject;
class TransactionErrorBubbleImageView;
class TransactionMainTableViewController;

// The sale screen: a till on one document at a time. Lines through the item search, the amount and
// quantity on a payment button coloured by document type, the bottom menu with its shortcuts (document
// type, history, park, unpark, discard), the header editor and the road through payment and completion
// to the next document. Opened from the main menu it stays open across documents.
class SalesContainerViewController : public TransactionMainViewController,
                                     public MenuItemDelegate,
                                     public AlertControllerMethodsDelegate,
                                     public TopContainerViewControllerDelegate,
                                     public TransactionsActionProtocol,
                                     public ItemSearchViewControllerDelegate,
                                     public SalesHistoryDetailsViewControllerDelegate {
    Q_OBJECT
public:
    explicit SalesContainerViewController(QWidget* parent = nullptr);
    ~SalesContainerViewController() override;

    static QString storyboardName() { return QStringLiteral("SalesStoryboard"); }
    static QString storyboardIdentifier() { return QStringLiteral("SalesContainerViewControllerStoryboardID"); }

    std::shared_ptr<SalesTransactionObject> salesTranObject() const;
    bool didOpenFromMenu() const { return m_didOpenFromMenu; }
    bool closeButtonTapped() const { return m_closeButtonTapped; }
    // A customer or gift-card document (the sale menu applies).
    bool isCustomerSalesVC() const;

    // ---- Menu
    bool shouldOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting) override;
    void didOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting) override;

    // ---- Documents
    void createDefTransaction();
    void reloadMainViewController();
    void applyDocCode(const QString& doccode);
    void docCodeDidChanged();
    void parkCurrentTransaction();
    void unParkTransactionObject(const std::shared_ptr<TransactionsObject>& object);
    void loadRetailTransactionsObject(const RetailTransactionsObject& row);
    void discardChangesWithAlert(bool ask);
    void transformTransactionObjectToDoccode(const std::shared_ptr<TransactionsObject>& source, const QString& doccode);
    void loadSalesHistoryViewControllerWithParkedArray(const QList<RetailTransactionsObject>& parked);
    // A document handed back from the sales history's details: continued (1), deleted (2) or transformed (28).
    void salesHistoryDetailsViewControllerDidModelDataPickerObjectTapped(
        SalesHistoryDetailsViewController* details, const std::shared_ptr<ModelDataPickerObject>& entry) override;

    // ---- Payment (SalesContainerPayment.cpp)
    void refreshPaymentView();
    void refreshPaymentButton();
    // The payment button's width for its caption and amount.
    void fitPaymentButton();
    static constexpr int kPaymentButtonMinimumWidth = 280;
    void didPaymentButtonTapped();
    // A tap on the faded Payment: nothing to pay yet, or the document is finished.
    void sayWhyPaymentIsFaded();
    void completeTransaction();
    void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* viewController, QObject* button,
                                                              const QVariantMap& userInfo) override;
    SalesPaymentScreen* salesPaymentScreen() const;

    // ---- Menus and panels
    void reloadSalesMenuList();
    void refreshSalesMenuList();
    void didMasterInfoButtonTapped();
    void didSummaryButtonTapped();
    void didCloseXLNButtonTapped();
    // However the screen is left (its home button, Escape, its sheet's way out), an empty document does
    // not stay behind among the parked sales.
    void didCloseButtonTapped(QObject* sender) override;
    // Escape with a panel open (the totals, the menu) closes the panel; the screen stays.
    bool canBeDismissed() const override;
    ModelDataPickerObjectList bottomShotcutsListArray() const { return m_shortcuts; }
    DataPickerCollectionViewController* bottomShortcutsViewController() const { return m_shortcutBar; }
    void modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(
        QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void modelDataPickerObjectSenderDidSelectModelDataPickerObject(
        QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry) override;
    // A document the screen moved on from goes when empty, and the menu counts the parked sales again.
    void dropPrevious(const std::shared_ptr<TransactionsObject>& previous);
    // The menu panel's height for a list that needs `needed`: held between 240 and 600.
    static int menuPanelHeightForContent(int needed);

    // ---- Errors and focus
    void refreshBubbleErrors();
    void itemSearchVCShouldSearchBarBecomeFirstResponder(bool become);
    // The lines list while it is the main child (none on a gift-card or variable document).
    TransactionMainTableViewController* salesViewControler() const;
    bool linesListIsMainChild() const;

    // ---- Parts (tests and screenshots read them)
    XLNButton* paymentButton() const { return m_paymentButton; }
    XLNLabel* paymentButtonLabel() const { return m_paymentButtonLabel; }
    XLNLabel* paymentButtonQtyLabel() const { return m_paymentButtonQtyLabel; }
    XLNLabel* paymentButtonValueLabel() const { return m_paymentButtonValueLabel; }
    XLNLabel* tranTypeDescrLabel() const { return m_tranTypeDescrLabel; }
    XLNLabel* transactionsDateLabel() const { return m_transactionsDateLabel; }
    XLNButton* closeButton() const { return m_closeButton; }
    XLNButton* masterInfoButton() const { return m_masterInfoButton; }
    XLNButton* summaryButton() const { return m_summaryButton; }
    TransactionErrorBubbleImageView* salesMasterBubbleImageView() const { return m_salesMasterBubble; }
    TransactionErrorBubbleImageView* generalErrorsBubbleImageView() const { return m_generalBubble; }
    TransactionErrorBubbleImageView* summaryErrorsBubbleImageView() const { return m_summaryBubble; }
    QWidget* topViewWidget() const { return m_topView; }

    // Gift cards and vouchers (giftcard/SalesContainerGiftcards.cpp). A gift-card document shows the card
    // list in the main area (true answered); any other document gives the area back to the lines.
    bool loadGiftcardMainChild();
    // A register document's variable lines fill the main area in place of the item lines.
    bool loadTransactionVariableVC();
    // The gift-card entry of the menu: the card list of a gift-card document, or the redemption sheet of a
    // sale while the store takes gift cards as payment.
    void loadGiftcardSearchVC();
    void loadVoucherRedeemSearchViewController();
    // What the payment button shows: the amount to pay less the gift-card redemptions.
    double paymentButtonValue() const;
    // ---- Customer bar, discount limit and loyalty (SalesContainerCustomer.cpp)
    void loadCustomerViews();
    void refreshCustomerViewsForColumn(const QString& column);
    void refreshCustomerErrorBubbles();
    void showLoyaltyRedeem();
    SalesCustomerSearchView* customerSearchView() const;
    SalesCustomerDiscountView* customerDiscountView() const;

    // ---- Hooks of the document screen
    std::shared_ptr<TransactionsObject> newTransactionObject() override;
    TransactionMainTableViewController* newTranTableViewController() override { return nullptr; }
    void loadContainerViews() override;
    void refreshViewsForTransaction() override;
    void didFinalizeTransaction() override;
    void reloadBottomMenuListArray() override;
    void refreshBottomMenuView() override;
    void loadLeftBottomMenuView() override;
    void didLeftBottomMenuButtonTapped(QObject* sender) override;
    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void notificationCenter(const Notification& notification) override;

    // ---- Document listener
    void transactionsObjectDidRefreshTransactionColumnFromOldValue(TransactionsObject* object, const QString& column,
                                                                  const QVariant& oldValue) override;
    void transactionsObjectDidRefreshPtModels(TransactionsObject* object) override;
    void transactionsObjectLogErrorWithTitleAndErrorMessageWithType(TransactionsObject* object, const QString& title,
                                                                    const QString& message, int type) override;
    void transactionsObjectDidAddReturnItemsWithErrorTitleAndErrorMessage(TransactionsObject* object,
                                                                           const QList<std::shared_ptr<Pt>>& items,
                                                                           const QString& title,
                                                                           const QString& message) override;
    void transactionsObjectModuleStatusChangedFor(TransactionsObject* object, int module) override;
    void transactionsObjectDidModifiedOtherTransactionModels(TransactionsObject* object,
                                                             const RecordList& models) override;
    void transactionsObjectDidValidated(TransactionsObject* object, bool valid) override;

    // ---- Alerts, sheets, item search
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;
    void itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search, bool shown) override;

protected:
    void didDisabledViewTapped() override;

private:
    bool isCurrent(TransactionsObject* object) const { return object && object == tranObject().get(); }
    // The bars loadView lays out: the top bar, and the bottom bar right of the menu button.
    void buildTopBar();
    void buildBottomBar();
    void refreshTransactionsDateLabel();
    void presentSheet(XLNViewController* vc);
    // A checkout screen of the registry that takes the given role, or nullptr when none is installed.
    template <class Role>
    static XLNViewController* makeCheckoutScreen(const QString& identifier)
    {
        XLNViewController* made = ViewControllerRegistry::instantiate(SalesCheckoutScreens::StoryboardName, identifier);
        if (made && !dynamic_cast<Role*>(made)) {
            made->deleteLater();
            return nullptr;
        }
        return made;
    }
    // Pushes a new completion screen for the finished sale; false when none is installed.
    bool pushCompletionScreen(const std::shared_ptr<SalesTransactionObject>& sale, std::optional<double> changes);
    void pushScreen(XLNViewController* vc);
    void popBackToSelf();
    void leaveFinishedDocument();
    void setSummaryOpen(bool open);
    // The payment or completion screen when one is shown over the sale.
    XLNViewController* shownCheckoutScreen() const;
    // A burst that found the sale on top with its item search hidden: added to the sale when it takes lines.
    bool takeScanInSight(const QString& code);
    // What a burst under a sheet is refused with: the payment's words while one is under way, else none.
    QString coveredScanWords() const;

    bool m_didOpenFromMenu = false;
    bool m_closeButtonTapped = false;
    // Set while the screen itself asks to go (its Home or close): panels then go with it.
    bool m_leaving = false;
    XLNView* m_topView = nullptr;
    XLNButton* m_closeButton = nullptr;
    XLNButton* m_masterInfoButton = nullptr;
    XLNLabel* m_tranTypeDescrLabel = nullptr;
    XLNLabel* m_transactionsDateLabel = nullptr;
    QWidget* m_customerSearchContainerView = nullptr;
    QWidget* m_salesmanSelectionViewContainerView = nullptr;
    QWidget* m_customerDiscountContainerView = nullptr;
    TransactionErrorBubbleImageView* m_salesMasterBubble = nullptr;
    TransactionErrorBubbleImageView* m_generalBubble = nullptr;
    TransactionErrorBubbleImageView* m_summaryBubble = nullptr;
    QWidget* m_bottomMenuContainer = nullptr;
    DataPickerCollectionViewController* m_shortcutBar = nullptr;
    XLNButton* m_summaryButton = nullptr;
    XLNButton* m_paymentButton = nullptr;
    XLNLabel* m_paymentButtonLabel = nullptr;
    XLNLabel* m_paymentButtonQtyLabel = nullptr;
    XLNLabel* m_paymentButtonValueLabel = nullptr;
    QWidget* m_summaryPanel = nullptr;
    QPointer<XLNViewController> m_summaryVC;
    QPointer<TransactionMainTableViewController> m_mainChild;
    QPointer<XLNViewController> m_giftcardMainChild;
    QPointer<XLNViewController> m_variableMainChild;
    QPointer<XLNViewController> m_paymentVC;
    ModelDataPickerObjectList m_shortcuts;
    bool m_paymentRefreshQueued = false;
    QPointer<SalesCustomerSearchView> m_customerSearchView;
    QPointer<SalesCustomerDiscountView> m_customerDiscountView;
};
