#pragma once

#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ActionMenuButton.h"
#include "ui/controls/FilterViewControllerDelegate.h"
#include "ui/controls/PasswordVerifyViewController.h"
#include "ui/transaction/ItemSearchViewController.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

class FilterButton;
class FilePreviewViewController;
class ReceiptTranDetailBoxViewController;
class ReceiptTranDetailItemViewController;
class RetailTransactionsObject;

// The working screen of one goods receipt: the box list (when the receipt is grouped by box) beside the
// item view, the receipt's number, the status filter, the unlock button of a closed receipt and an action
// menu (delivery information, notes, the receipt and difference documents, accept all, cancel all). Next
// leads to the differences and completion; the share button opens the receipt's report.
class ReceiptTranDetailViewController : public XLNViewController,
                                        public ItemSearchViewControllerDelegate,
                                        public AlertControllerMethodsDelegate,
                                        public FilterViewControllerDelegate,
                                        public TopContainerViewControllerDelegate,
                                        public PasswordVerifyViewControllerDelegate,
                                        public ActionMenuButtonDelegate,
                                        public ReceiptTranDetailMethodsDelegate {
    Q_OBJECT
public:
    enum MenuCode { MenuDelivery = 0, MenuNotes = 1, MenuDifferenceDoc = 2, MenuReceiptDoc = 3, MenuAcceptAll = 4,
                    MenuCancelAll = 5 };
    // Opens the details of a document (the document-details screen of the history); false when none opens.
    using DocumentDetailsPresenter = std::function<bool(const RetailTransactionsObject& row, XLNViewController* from)>;
    static void setDocumentDetailsPresenter(DocumentDetailsPresenter presenter);
    // The entries of the status filter, one per status of the receipt's engine (`codeid` the status).
    static ModelDataPickerObjectList statusFilterPickers();

    static QString storyboardIdentifier() { return QStringLiteral("ReceiptTranDetailViewController"); }

    explicit ReceiptTranDetailViewController(QWidget* parent = nullptr);
    ~ReceiptTranDetailViewController() override;

    void loadWithReceiptTranDetailMethods(ReceiptTranDetailMethods* methods);
    ReceiptTranDetailMethods* tranDetailMethods() const { return m_methods; }
    std::shared_ptr<ReceiptPolicy> receiptPolicy() const { return m_policy; }
    ReceiptTranDetailItemViewController* itemsViewController() const;
    // Null when the receipt is not grouped by box.
    ReceiptTranDetailBoxViewController* boxesViewController() const;
    bool shouldRefreshVC() const { return m_shouldRefresh; }

    ModelDataPickerObjectList getMenuButtonItemsArray() const;
    void refreshVC();

    // Actions.
    void didDoneButtonTapped(QObject* sender) override;
    void didUnlockButtonTapped();
    XLNViewController* presentPasswordVerificationVC();
    FilePreviewViewController* didShareButtonTapped();
    XLNViewController* presentReceiptTranDetailDeliveryViewController();
    XLNViewController* presentReceiptTranDetailNotesViewController();

    // The report.
    QVariantMap getDictionaryForFilePreview();
    QMap<QString, ReceiptTranDetailObjects> getItemsDictionaryForBoxNumbers();
    QString getSectionStringForBoxNumber(const QString& boxNumber) const;
    QString getFileNameForFilePreview() const;
    ReceiptTranDetailObjects previewTranDetailObjArray() const { return m_previewObjects; }

    // Widgets, for the owner's checks.
    XLNButton* unlockButton() const { return m_unlockButton; }
    XLNButton* shareButton() const { return m_shareButton; }
    ActionMenuButton* menuButton() const { return m_menuButton; }
    FilterButton* filterButton() const { return m_filterButton; }
    XLNLabel* numberValueLabel() const { return m_numberValueLabel; }
    QWidget* leftContainerView() const { return m_leftContainer; }
    QWidget* topContainerView() const { return m_topContainer; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void applyLanguage() override;
    void notificationCenter(const Notification& notification) override;

    void actionMenuButtonDidSelectActionDataPickerObject(ActionMenuButton* menu,
                                                        const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    void filterViewControllerDidApplyFilterDictionary(FilterViewController* filter, const FilterSelection& applied,
                                                      const FilterSelection& changed) override;
    void itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search, bool shown) override;
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;
    void passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController* vc) override;

    void receiptTranDetailMethodsDidStartLoading(ReceiptTranDetailMethods* methods) override;
    void receiptTranDetailMethodsDidFinishLoading(ReceiptTranDetailMethods* methods) override;
    void receiptTranDetailMethodsDidFailLoading(ReceiptTranDetailMethods* methods, const Error& error) override;
    void receiptTranDetailMethodsDidFailWithError(ReceiptTranDetailMethods* methods, const Error& error) override;

    // The separators' places measured by the first screen, kept for the process.
    static std::optional<int> storedLeftContainerWidth();

private:
    void loadMenuButton();
    void refreshMenuButton();
    void loadContainerViewControllers();
    // A scan typed into a notes box, handed to the item search.
    void unlockReceipt();
    void presentDocumentDetails(const std::shared_ptr<class SalesTransactionObject>& tran);

    QPointer<ReceiptTranDetailMethods> m_methods;
    std::shared_ptr<ReceiptPolicy> m_policy;
    ReceiptTranDetailObjects m_previewObjects;
    QPointer<ReceiptTranDetailItemViewController> m_items;
    QPointer<ReceiptTranDetailBoxViewController> m_boxes;
    bool m_shouldRefresh = true;
    QWidget* m_topContainer = nullptr;
    QWidget* m_leftContainer = nullptr;
    QWidget* m_rightContainer = nullptr;
    QWidget* m_verticalSeparator = nullptr;
    XLNLabel* m_numberTitleLabel = nullptr;
    XLNLabel* m_numberValueLabel = nullptr;
    XLNLabel* m_viewTitleLabel = nullptr;
    FilterButton* m_filterButton = nullptr;
    XLNButton* m_unlockButton = nullptr;
    XLNButton* m_shareButton = nullptr;
    ActionMenuButton* m_menuButton = nullptr;
};
