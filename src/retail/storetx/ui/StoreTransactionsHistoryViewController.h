#pragma once

#include "retail/history/ui/TransactionsHistoryViewController.h"
#include "retail/storetx/ui/TransactionPickerViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ActionMenuButton.h"

#include <functional>

class XLNButton;

// The store's non-sale work: warehouse documents, register documents and cash movements of the period,
// filtered by type group, status, print, transformation and e-invoicing state. The add button starts a new
// document or cash movement through the picker; the right menu starts a batch transformation. The list
// refreshes when a screen saves or parks such a document: at once while shown, else when shown again.
class StoreTransactionsHistoryViewController : public TransactionsHistoryViewController,
                                               public TransactionPickerViewControllerDelegate,
                                               public ActionMenuButtonDelegate,
                                               public TopContainerViewControllerDelegate {
    Q_OBJECT
public:
    enum Section { TypeSection = 0, StatusSection, PrintSection, TransformationSection, MyDataSection };
    // Filter kinds (the entries' codeid); 0 is "all".
    static constexpr int TransformActionCodeid = 1;
    // Makes the batch transformation's first screen; installed by the module that builds it.
    using TransformSelectionFactory = std::function<XLNViewController*()>;

    explicit StoreTransactionsHistoryViewController(QWidget* parent = nullptr);
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("StoreTransactionsHistoryViewController"); }

    static void setDocumentTransformSelectionFactory(TransformSelectionFactory factory);

    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;
    void notificationCenter(const Notification& notification) override;
    void loadStatusAndTypeFilterButtonWithTranHistoryArray(const QList<RetailTransactionsObject>* rows) override;
    void loadOrRemoveFooterViews() override;
    XLNViewController* getHistoryDetailViewControllerForTransactionRetailObject(const RetailTransactionsObject& row) override;
    QList<RetailTransactionsObject> fetchTransactionsHistoryArray(Error* error) override;
    void predicateResultsWithSelectedFilterDictionary(const FilterSelection& selection) override;
    void refreshViewAndHistoryTableView() override;

    void addRightMenuButton();
    ActionMenuButton* rightMenuButton() const { return m_rightMenuButton; }
    // The add button in the footer, while the store's setup offers something to add.
    XLNButton* addButton() const { return m_addButton; }
    void presentDocumentTransformSelectionVC();

    // The add button's tap ("buttonAdd").
    void cellActionViewDidButtonTapped(const QString& actionType);
    TransactionPickerViewController* presentedPicker() const { return m_picker; }

    // Right menu.
    void actionMenuButtonDidSelectActionDataPickerObject(ActionMenuButton* menu,
                                                         const std::shared_ptr<ModelDataPickerObject>& entry) override;
    // Picker.
    bool modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(
        ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    // Containers of the screens this list presented.
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;
    void topContainerViewControllerWillAppear(TopContainerViewController* container) override;

    int refreshCount() const { return m_refreshCount; }

private:
    void refreshOrMarkForLater();

    ActionMenuButton* m_rightMenuButton = nullptr;
    XLNButton* m_addButton = nullptr;
    QPointer<TransactionPickerViewController> m_picker;
    bool m_keepSelectionOnRebuild = false;
    int m_refreshCount = 0;
};
