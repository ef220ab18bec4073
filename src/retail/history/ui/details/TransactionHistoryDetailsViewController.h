/*
 * Gives the rest of the program one screen for a single history document and the points where
 * other modules attach to it. An opener hands over the list's row, and optionally the list, before
 * the screen appears; loading then fills the document, its lines and their type, which the
 * accessors expose. Heading and detail rows are kept in two caches with their own set and reset
 * methods. Screens built elsewhere come in through static factories, while the virtual transaction
 * hooks let a subclass replace what an action does.
 */
#pragma once

#include "retail/history/RetailTransactionsObject.h"
#include "retail/history/ui/details/TransactionHistoryItemTableViewCell.h"
#include "retail/print/PrintJobPresenter.h"
#include "retail/print/ui/MyDataTraceRefreshing.h"
#include "retail/sale/ui/lines/SalesItemDetailsViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTableView.h"
#include "ui/controls/ActionMenuButton.h"
#include "ui/controls/ModelDataPickerObjectDelegate.h"

#include <QPointer>

#include <functional>
#include <memory>

class DataPickerCollectionViewController;
class MyDataAuthenticationInfoViewController;
// Forward declarations are enough for the pointers below, but not for destroying the unique_ptr
// members. The constructor and destructor are therefore defined in the .cpp, where both print
// classes are complete.
class PrintTranFormMethods;
class PrintTranFormObject;
class SalesTransactionObject;
class TransactionsHistoryViewController;

// One document of a history list: a heading of main rows (number, customer, type, dates, status, stores),
// detail rows (gift cards, loyalty, vouchers, discount, totals, payments), the lines, a bottom menu of what
// can be done with the document and a right menu of related documents, the header, transformation and
// e-invoicing status. Opened from the history lists, from its own right menu and from a goods receipt.
class TransactionHistoryDetailsViewController : public XLNViewController,
                                                public XLNTableViewDataSource,
                                                public TransactionHistoryItemTableViewCellDelegate,
                                                public SalesItemDetailsHistoryParent,
                                                public PrintJobPresenter,
                                                public PrintTranFormObjectDelegate,
                                                public MyDataTraceRefreshing,
                                                public ActionMenuButtonDelegate,
                                                public ModelDataPickerObjectDelegate,
                                                public AlertControllerMethodsDelegate,
                                                public TopContainerViewControllerDelegate {
    Q_OBJECT
public:
    // Main row codes (20 the cancelled status, always first) and detail row codes.
    enum MainRow {
        // Of these rows only CustomerRow reacts to a tap, and only when the document has a
        // customer other than the default one.
        SequenceNumberRow = 12, TradeCodeRow = 13, CustomerRow = 14, MobileRow = 15, CashRegisterRow = 16,
        TypeRow = 17, DateRow = 18, InputDateHourRow = 19, StatusRow = 20, ToStoreRow = 21, FromStoreRow = 22,
    };
    // The payments row has no code at all: it is recognised by hasCodeid() being false, both for
    // taps and for heights. A new detail row therefore needs a code, or it is taken for payments.
    enum DetailRow { GiftcardsRow = 23, LoyaltyRow = 24, VoucherRow = 25, DiscountRow = 26, TotalsRow = 27 };
    // Bottom menu actions.
    enum MenuAction {
        // Codes are not shared between the enums: actions here stop at 11, main rows run from 12
        // to 22, detail rows from 23 to 27 and the right menu uses 28 and 29. A new entry should
        // keep to a free number.
        ContinueAction = 1, DeleteAction = 2, CancelAction = 3, EmailAction = 5, PrintAction = 6, ReprintAction = 7,
        PrintedAction = 8, ChangeCardsAction = 9, VouchersAction = 10, PrintedVouchersAction = 11,
    };
    // Right menu actions.
    enum RightAction { TransformAction = 28, MyDataAction = 29 };
    // Kinds of lines shown.
    enum TransactionType { ItemLines = 0, VariableLines = 1, GiftcardLines = 2 };

    // Used for gift-card cells as well as item cells, although their classes differ, so the
    // identifier alone does not tell which class a cell has.
    static inline const QString itemDetailsCellIdentifier = QStringLiteral("itemDetailsCellIdentifier");
    static inline const QString mainTransactionDetailsCellIdentifier = QStringLiteral("historyTranMainDetailsCellIdentifier");
    static inline const QString transactionDetailsCellIdentifier = QStringLiteral("historyTranDetailsCellIdentifier");

    explicit TransactionHistoryDetailsViewController(QWidget* parent = nullptr);
    // Has to stay out of line because of the unique_ptr members.
    ~TransactionHistoryDetailsViewController() override;
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("TransactionHistoryDetailsViewController"); }
    static QString xibName() { return QStringLiteral("TransactionHistoryDetailsViewController"); }

    // ---- Screens this one opens that other modules build; none installed: the action does nothing.
    // The print preview of a receipt job (prints, and sends for e-invoicing first when the receipt needs it).
    using PrintFormFactory = std::function<XLNViewController*(PrintTranFormObject*, TransactionHistoryDetailsViewController*)>;
    // The choice of change cards or vouchers to print.
    using ItemsSelectionFactory = std::function<XLNViewController*(PrintTranFormObject*)>;
    // The editor of a variable line, in history mode.
    using VariableDetailFactory = std::function<XLNViewController*(const std::shared_ptr<SalesTransactionObject>&,
                                                                   const std::shared_ptr<PersistentRecord>&,
                                                                   TransactionHistoryDetailsViewController*)>;
    // The three factories are shared by all instances and are looked up when needed, so installing
    // one also affects screens that are already open.
    static void setPrintFormFactory(PrintFormFactory factory);
    static void setItemsSelectionFactory(ItemsSelectionFactory factory);
    static void setVariableDetailFactory(VariableDetailFactory factory);
    // May be empty; test the result before calling it.
    static PrintFormFactory printFormFactory();
    static ItemsSelectionFactory itemsSelectionFactory();
    static VariableDetailFactory variableDetailFactory();

    // ---- Openers
    void setTransactionObject(const RetailTransactionsObject& row) { m_transactionObject = row; }
    // A reference to the screen's own row object. Going back updates it with the current header,
    // so reading it after that gives the document as it was left.
    RetailTransactionsObject& transactionObject() { return m_transactionObject; }
    // The list is not owned. It is told to refresh when an editor over this screen closes or a
    // continued sale ends.
    void setTransactionHistoryVC(TransactionsHistoryViewController* list);
    TransactionsHistoryViewController* transactionHistoryVC() const;
    // Null before the first appearance and after a failed load. The shared pointer keeps the
    // document alive for a caller even if this screen loads again.
    std::shared_ptr<SalesTransactionObject> salesTranObject() const { return m_salesTranObject; }
    // Null unless the document is finalized. The screen keeps ownership, and loading again
    // destroys the object, so do not store the pointer.
    PrintTranFormMethods* printTranForm() const { return m_printTranForm.get(); }
    // One of TransactionType. It reads ItemLines also when no document is loaded, so it does not
    // prove that there is one.
    int transactionType() const { return m_transactionType; }
    // A copy of the list, but of pointers to the same records. That is what lets
    // updateSalesmanForDetailModel recognise a line by its pointer.
    RecordList itemsArray() const { return m_itemsArray; }

    // ---- Hooks
    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;
    // Loads the document, unless one is already there.
    void viewWillAppearForFirstTime() override;
    void notificationCenter(const Notification& notification) override;
    void synchroNotificationCenter(const Notification& notification) override;
    void didBackButtonTapped(QObject* sender) override;

    // ---- Loading and rows
    void loadViewForTransactionObject();
    // Both getters build their rows on first use and return the cache itself. Do not hold the
    // reference across a reset or a set.
    ModelDataPickerObjectList& mainTransactionInfoArray();
    ModelDataPickerObjectList& detailsTransactionInfoArray();
    // An empty list counts as not built, so the next read builds the rows from the document.
    void setMainTransactionInfoArray(const ModelDataPickerObjectList& rows) { m_mainRows = rows; m_mainBuilt = !rows.isEmpty(); }
    // Clears the cache only. The caller reloads the table and applies the heights afterwards.
    void resetMainTransactionInfoArray() { m_mainRows.clear(); m_mainBuilt = false; }
    void resetDetailsTransactionInfoArray() { m_detailRows.clear(); m_detailsBuilt = false; }
    // Unlike the main rows, an empty list set here counts as built and stays empty until it is
    // reset.
    void setDetailsTransactionInfoArray(const ModelDataPickerObjectList& rows) { m_detailRows = rows; m_detailsBuilt = true; }
    ModelDataPickerObjectList getMainTransactionInfoObjectsArray();
    ModelDataPickerObjectList getTransactionInfoObjectsArray();
    // The height of the detail rows table (0 removes it).
    int calculateHeightOfTableViews();
    // The height of a line row.
    int heightForLine(const std::shared_ptr<PersistentRecord>& line) const;
    // Static, as the height depends on the row alone: 50 for a row with a code, 60 for a single
    // payment, 40 for each of several.
    static int heightForDetailRow(const ModelDataPickerObject& row);

    // ---- Menus (actions)
    ModelDataPickerObjectList getMenuObjectsArray();
    ModelDataPickerObjectList menuObjectsArray() const { return m_menuEntries; }
    void reloadBottomMenu();
    void addRightMenuButton();
    ActionMenuButton* actionMenuButton() const { return m_actionMenuButton; }
    void refreshActionMenuButton();
    // Also called from synchroNotificationCenter, after the new trace was put on the document.
    void refreshViewForMyDataDocumentTrace() override;
    void loadMyDataAuthenticationVC();
    MyDataAuthenticationInfoViewController* myDataAuthenticationInfoVC() const;

    // Hooks the sales history replaces (the selectors keep their spelling).
    virtual void continueTranasactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    // Virtual, so that a subclass can replace the action without touching the menu code that calls
    // it.
    virtual void transformTranasactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    virtual void shouldDeleteTransactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    // True when the document was deleted.
    virtual bool deleteTransactionWithModelDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    // The cancellation (after the question): true when the document was cancelled.
    bool cancelTransaction();
    // The cancellation's confirmation: what happens, and the card refund the cashier makes by hand.
    QString cancelTransactionMessage();
    // The receipt job of the opposite document of the last cancellation (kept while it prints).
    PrintTranFormObject* oppositePrintFormObject() const { return m_oppositeJob.get(); }

    // ---- Presenting
    TopContainerViewController* presentViewControllerFromTopContainer(XLNViewController* vc, int sizeCode = 7);

    // ---- Parts
    XLNTableView* tranHistoryMainDetailsTableView() const { return m_mainTable; }
    XLNTableView* tranHistoryDetailsInfoTableView() const { return m_detailsTable; }
    // Shows items, variable lines or gift cards, depending on transactionType().
    XLNTableView* tranHistoryItemDetailsTableView() const { return m_itemsTable; }
    DataPickerCollectionViewController* menuDataPickerCollectionView() const { return m_menu; }
    QWidget* menuContainerView() const { return m_menuContainer; }
    // The height of the rows alone. The table itself is taller by twice its frame width.
    int detailsTableHeight() const { return m_detailsHeight; }

    // ---- Data source
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    // Returns a newly made cell, filled and with its height set, for whichever of the three tables
    // asks.
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    // ---- Callbacks
    void didUpdateSalesmanForTransactionHistoryItemCell(TransactionHistoryItemTableViewCell* cell) override;
    // Called with the line's own record, not a copy. False means the line was not found or the
    // save failed.
    bool updateSalesmanForDetailModel(const std::shared_ptr<Pt>& pt) override;
    // On failure the record is back to its original values when this returns, so the caller only
    // has to redraw the row.
    bool updateSalesmanForDetailRecord(const std::shared_ptr<PersistentRecord>& line);
    void modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(
        QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void modelDataPickerObjectSenderDidSelectModelDataPickerObject(
        QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void actionMenuButtonDidSelectActionDataPickerObject(ActionMenuButton* menu,
                                                         const std::shared_ptr<ModelDataPickerObject>& entry) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override;
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                             const Error& error) override;
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;

    // ---- Print jobs' presenter
    void presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers) override;
    void showPrintAlert(const QString& titleKey, const QString& message) override;
    // Returns this screen, so that alerts of a print job appear over it.
    XLNViewController* alertViewController() const override;

private:
    void reloadInfoTables();
    // Hides an empty table and fixes the detail table's height. Needed after a change to either
    // set of rows.
    void applyTableHeights();
    void printOppositeByPrintWay();
    void listShouldRefresh();
    // True for a missing header, an empty customer code and the default customer alike.
    bool isAnonymousCustomer() const;
    ModelDataPickerObjectList transformEntries();
    static std::shared_ptr<ModelDataPickerObject> menuEntry(int codeid, const QString& key);

    RetailTransactionsObject m_transactionObject;
    // A QPointer because the list has its own lifetime: it turns null when the list is destroyed.
    QPointer<TransactionsHistoryViewController> m_transactionHistoryVC;
    // Either null or a document that had its header when loaded; loadViewForTransactionObject
    // drops one without.
    std::shared_ptr<SalesTransactionObject> m_salesTranObject;
    std::unique_ptr<PrintTranFormMethods> m_printTranForm;
    std::unique_ptr<PrintTranFormObject> m_oppositeJob;
    // Holds Pt records, variable lines or gift cards. m_transactionType says which, and the two
    // are changed together.
    RecordList m_itemsArray;
    int m_transactionType = ItemLines;
    ModelDataPickerObjectList m_mainRows;
    ModelDataPickerObjectList m_detailRows;
    // Separate from the lists, so that a result of no rows can be cached too.
    bool m_mainBuilt = false;
    bool m_detailsBuilt = false;
    ModelDataPickerObjectList m_menuEntries;
    QPointer<MyDataAuthenticationInfoViewController> m_myDataAuthenticationInfoVC;
    // Compared with the sale that was dismissed, to tell the continued sale from others. A
    // QPointer, so a destroyed sale leaves null and not a stale address.
    QPointer<XLNViewController> m_continuedSale;
    int m_detailsHeight = 0;

    // The view pointers from here on are null until loadView has run. The tables and column views
    // are created with a parent widget, and Qt deletes them with it.
    XLNView* m_mainView = nullptr;
    XLNView* m_detailsView = nullptr;
    XLNTableView* m_mainTable = nullptr;
    XLNTableView* m_detailsTable = nullptr;
    XLNTableView* m_itemsTable = nullptr;
    QWidget* m_menuContainer = nullptr;
    DataPickerCollectionViewController* m_menu = nullptr;
    ActionMenuButton* m_actionMenuButton = nullptr;
};
