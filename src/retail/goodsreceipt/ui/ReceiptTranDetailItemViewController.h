#pragma once

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"
#include "ui/controls/NumPadViewControllerDelegate.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/controls/SearchTextFieldView.h"
#include "ui/transaction/ItemSearchViewController.h"

#include <QPointer>

class ReceiptTranDetailItemTableViewCell;

// The right-hand part of the receipt screen: the item search (scanner input adds to the box in force),
// a field that narrows the rows, the column header, one row per item and box with its expected, scanned
// and difference quantities, and the totals of the rows shown. A tap on a quantity opens the number pad.
class ReceiptTranDetailItemViewController : public XLNViewController,
                                            public XLNTableViewDataSource,
                                            public ItemSearchViewControllerDelegate,
                                            public SearchViewTextFieldDelegate,
                                            public ReceiptTranDetailMethodsDelegate,
                                            public NumPadViewControllerDelegate,
                                            public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    static constexpr int ScannerShownSearchHeight = 280;
    // The bar alone: one 48-point field with its margins.
    static constexpr int ScannerHiddenSearchHeight = 60;

    explicit ReceiptTranDetailItemViewController(QWidget* parent = nullptr);
    ~ReceiptTranDetailItemViewController() override;

    // The receipt screen, told when the scanner panel opens or closes.
    void setContainerViewController(XLNViewController* container, ItemSearchViewControllerDelegate* scannerListener);
    void loadWithTranDetailMethods(ReceiptTranDetailMethods* methods);
    ReceiptTranDetailMethods* tranDetailMethods() const { return m_methods; }

    void refreshItemsView();
    // A code a scanner typed elsewhere on the receipt (its filter, a notes box) counted as a scan into the
    // item search; false when the receipt takes no items now (closed), so the code stays where it was typed.
    bool takeScannedCode(const QString& code);

    ItemSearchViewController* itemSearchViewController() const { return m_itemSearch; }
    SearchTextFieldView* filterTextFieldView() const { return m_filterField; }
    XLNTableView* itemsTableView() const { return m_table; }
    ReceiptTranDetailItemTableViewCell* itemsHeaderViewCell() const { return m_headerCell; }
    ReceiptTranDetailItemTableViewCell* itemsSummaryViewCell() const { return m_summaryCell; }
    QWidget* itemSearchContainerView() const { return m_searchContainer; }
    NumPadViewController* presentedNumPad() const { return m_numPad; }

    void loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Table.
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    // Deletes the lines of a row (only rows the engine allows).
    bool commitDeleteForRow(int row);
    // The red Delete under the search: for the selected row when the engine allows it, after a question
    // naming the item and its box.
    XLNButton* deleteRowButton() const { return m_deleteRowButton; }
    // A tap on the faded Delete row: why this row cannot go now.
    void sayWhyDeleteRowIsFaded();
    void askToDeleteSelectedRow();
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    // Engine.
    void receiptTranDetailMethodsShouldRefreshView(ReceiptTranDetailMethods* methods) override;
    void receiptTranDetailMethodsShouldBecomeSearchBarFirstResponder(ReceiptTranDetailMethods* methods) override;
    void receiptTranDetailMethodsDidFinishLoading(ReceiptTranDetailMethods* methods) override;
    bool receiptTranDetailMethodsPresentNumPadForTranDetailObject(ReceiptTranDetailMethods* methods,
                                                                 const ReceiptTranDetailObjectPtr& object,
                                                                 QObject* fromView, const QString& column) override;

    // Item search.
    void itemSearchViewControllerDidSelectItem(ItemSearchViewController* search,
                                               const std::shared_ptr<Item>& item) override;
    void itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search, bool shown) override;
    void itemSearchViewControllerDidShowResults(ItemSearchViewController* search, bool shown) override;
    QList<ItemSearchCatalogue::Hit> itemSearchViewControllerWillPresentResults(ItemSearchViewController* search,
                                                                               QList<ItemSearchCatalogue::Hit> hits) override;

    // Row filter.
    void searchTextFieldViewDidChangeText(SearchTextFieldView* view, const QString& text) override;
    bool searchTextFieldViewShouldClear(SearchTextFieldView* view) override;

    // Number pad.
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;
    void numPadViewControllerDidReceiveScannedCode(NumPadViewController* pad, const QString& code) override;

private:
    // What a row shows, to tell which rows a change touched.
    struct ShownRow {
        qint64 docQty = 0;
        qint64 scanQty = 0;
        bool docEditable = false;
        bool hasItem = false;
        bool selected = false;
        // Which lines, in which state, the quantities were read from (not shown itself).
        quint64 linesStamp = 0;
        bool operator==(const ShownRow& o) const
        {
            return docQty == o.docQty && scanQty == o.scanQty && docEditable == o.docEditable && hasItem == o.hasItem
                && selected == o.selected;
        }
    };
    static ShownRow shownRowOf(const ReceiptTranDetailObjectPtr& object, const ReceiptTranDetailObjectPtr& selected);
    static quint64 linesStampOf(const ReceiptTranDetailObject& object);
    // How the rows shown become the rows to show: rows inserted or deleted in place, or a reload.
    struct RowEdit {
        bool inPlace = false;
        QList<XLNIndexPath> added;
        QList<XLNIndexPath> removed;
    };
    static RowEdit rowEditBetween(const ReceiptTranDetailObjects& shown, const ReceiptTranDetailObjects& visible,
                                  bool sameState);
    void updateRows();
    void reloadRows(const ReceiptTranDetailObjects& visible, bool open, const ReceiptTranDetailObjectPtr& selected);
    void applyRowEdit(const RowEdit& edit, const ReceiptTranDetailObjects& visible,
                      const ReceiptTranDetailObjectPtr& selected);
    // Makes again the cells of the rows whose figures, state or selection changed.
    void refreshChangedRows(const ReceiptTranDetailObjects& visible, const ReceiptTranDetailObjectPtr& selected);
    void presentNumPad(const ReceiptTranDetailObjectPtr& object, QWidget* fromView, const QString& column);
    void selectRowWithoutScrolling(int row);
    void updateSearchHeight();

    QPointer<ReceiptTranDetailMethods> m_methods;
    QPointer<XLNViewController> m_container;
    ItemSearchViewControllerDelegate* m_scannerListener = nullptr;
    QPointer<ItemSearchViewController> m_itemSearch;
    QPointer<NumPadViewController> m_numPad;
    ReceiptTranDetailObjectPtr m_numPadObject;
    QWidget* m_searchContainer = nullptr;
    SearchTextFieldView* m_filterField = nullptr;
    XLNButton* m_deleteRowButton = nullptr;
    void refreshDeleteRowButton();
    ReceiptTranDetailItemTableViewCell* m_headerCell = nullptr;
    ReceiptTranDetailItemTableViewCell* m_summaryCell = nullptr;
    XLNTableView* m_table = nullptr;
    ReceiptTranDetailObjects m_shownObjects;
    QList<ShownRow> m_shownRows;
    bool m_shownOpen = false;
    bool m_resultsShown = false;
    // Items scanned while the receipt was still loading, counted in order once it has loaded.
    QList<std::shared_ptr<Item>> m_scannedWhileLoading;
};
