#pragma once

#include "transaction/TransactionsObjectDelegate.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/DocumentViewPolicyPasswordVerifyViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"
#include "ui/transaction/ItemSearchViewController.h"

#include <QHash>
#include <QPointer>

#include <memory>

class Item;
class Pt;
class QVBoxLayout;
class TransactionMainTableViewCell;
class TransactionsActionProtocol;
class TransactionsObject;
class ModelDataPickerTableViewController;

// The lines of a document under its item search, in a list that reuses its cells: only the lines in view
// have a row, so the hundredth scan of a sale costs what the fifth does. A scan adds a line and shows it;
// a change of a line redraws the rows in view; `reloadData` rebuilds them.
class TransactionMainTableViewController : public XLNViewController,
                                           public XLNTableViewDataSource,
                                           public TransactionsObjectDelegate,
                                           public ItemSearchViewControllerDelegate,
                                           public ModelDataPickerViewControllerDelegate,
                                           public DocumentViewPolicyPasswordVerifyDelegate {
    Q_OBJECT
public:
    explicit TransactionMainTableViewController(QWidget* parent = nullptr);
    ~TransactionMainTableViewController() override;

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject);
    std::shared_ptr<TransactionsObject> tranObject() const { return m_tranObject; }
    void setTransactionDelegate(TransactionsActionProtocol* delegate) { m_transactionDelegate = delegate; }
    TransactionsActionProtocol* transactionDelegate() const { return m_transactionDelegate; }
    // The screen hearing the item search's panel (the document screen moves its top bar for it).
    void setItemSearchDelegate(ItemSearchViewControllerDelegate* delegate) { m_searchListener = delegate; }

    ItemSearchViewController* itemSearchViewController() const { return m_itemSearch; }
    void shouldSearchBarBecomeFirstResponder(bool become);

    // Adds items as lines (the user accepted a warning about them: they are not checked again).
    void addSelectedItemsArray(const QList<std::shared_ptr<Pt>>& lines);

    void reloadData();
    // Brings the rows in line with the document's lines: new lines get a row, changed ones are redrawn,
    // removed ones lose theirs.
    void refreshRows();
    int numberOfRows() const { return int(m_lines.size()); }
    // The row of a line in view (nullptr for a line out of view).
    TransactionMainTableViewCell* cellForRow(int row) const;
    XLNTableView* linesTableView() const { return m_table; }

    // XLNTableViewDataSource: a row per line of the document.
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    void loadView() override;
    void applyLanguage() override;

    // TransactionsObjectDelegate
    void transactionsObjectDidRefreshPtModels(TransactionsObject* object) override;

    // ItemSearchViewControllerDelegate
    void itemSearchViewControllerDidSelectItem(ItemSearchViewController* search,
                                               const std::shared_ptr<Item>& item) override;
    void itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search, bool shown) override;
    void itemSearchViewControllerDidShowResults(ItemSearchViewController* search, bool shown) override;

    // ---- Rows and editing of a line (TransactionMainTableViewControllerEditing.cpp). A subclass answers
    // its own row class and reacts to a tapped row or column; the base checks view policies, opens the
    // pickers of the text columns and applies values.
    virtual TransactionMainTableViewCell* getTranCellNib(QWidget* parent);
    virtual void prepareCellWithPtAtIndexPath(TransactionMainTableViewCell* cell, const std::shared_ptr<Pt>& pt,
                                              int row);
    virtual void didSelectCellAtIndexPathWithCellPt(int row, const std::shared_ptr<Pt>& pt);
    virtual void selectValueForPtModelAndColumnFromTransactionCellWithIndexPath(const std::shared_ptr<Pt>& pt,
                                                                               const QString& column,
                                                                               TransactionMainTableViewCell* cell,
                                                                               int row);
    // A field asks to edit a column of a line (a document line or a working copy of one). A locked column
    // asks for its password first (false). "justification" and "batch_number" open their pickers; other
    // columns go to `shouldReloadViewForColumnAndPtModelFromTextEditView`.
    bool shouldEditColumnForPtModelFromTextEditView(const QString& column, const std::shared_ptr<Pt>& pt,
                                                    QWidget* editView);
    virtual void shouldReloadViewForColumnAndPtModelFromTextEditView(const QString& column,
                                                                     const std::shared_ptr<Pt>& pt, QWidget* editView);
    // The picker carries {"model", "column", "textField"} as its info object.
    virtual void presentDataPickerViewControllerFromTextEditViewForPtModelAndColumn(
        ModelDataPickerTableViewController* picker, QWidget* editView, const std::shared_ptr<Pt>& pt,
        const QString& column);
    // A line of the document changes through the document (recomputed and written); any other line (a
    // working copy) takes the value and recomputes its own amounts.
    bool applyValueForModelAndColumn(const QVariant& value, const std::shared_ptr<Pt>& pt, const QString& column,
                                     Error* error = nullptr);
    // Whether the column of the line may be changed now; a column locked by password opens the prompt
    // (answering false), a column locked for good answers false.
    bool checkDocViewPolicyForColumnAndPtModelFromView(const QString& column, const std::shared_ptr<Pt>& pt,
                                                       QWidget* view);
    // Marks the row as the last touched one.
    void applyFocusToTransactionCell(TransactionMainTableViewCell* cell);
    // After a right password: the rows are drawn again (a subclass reloads its editor).
    void documentViewPolicyPasswordVerifyViewControllerDidUnlock(DocumentViewPolicyPasswordVerifyViewController* vc) override;
    // The last password prompt this list opened (tests type into it).
    DocumentViewPolicyPasswordVerifyViewController* lastPasswordVerifyViewController() const { return m_passwordVC; }

    // ModelDataPickerViewControllerDelegate: the base does nothing.
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;

private:

    std::shared_ptr<TransactionsObject> m_tranObject;
    TransactionsActionProtocol* m_transactionDelegate = nullptr;
    ItemSearchViewControllerDelegate* m_searchListener = nullptr;
    ItemSearchViewController* m_itemSearch = nullptr;
    QWidget* m_searchArea = nullptr;
    QVBoxLayout* m_column = nullptr;
    XLNTableView* m_table = nullptr;
    QList<std::shared_ptr<Pt>> m_lines; // as the rows show them
    std::weak_ptr<Pt> m_lastSelectedPt; // the line last touched, marked in whichever row shows it
    QPointer<DocumentViewPolicyPasswordVerifyViewController> m_passwordVC;
};
