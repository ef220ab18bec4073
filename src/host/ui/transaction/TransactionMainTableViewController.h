#pragma once

#include "transaction/TransactionsObjectDelegate.h"
#include "ui/XLNViewController.h"
#include "ui/transaction/ItemSearchViewController.h"

#include <QHash>

#include <memory>

class Item;
class Pt;
class QScrollArea;
class QVBoxLayout;
class TransactionMainTableViewCell;
class TransactionsActionProtocol;
class TransactionsObject;

// The lines of a document under its item search. A scan adds one row; a change of a line redraws its
// row in place; `reloadData` rebuilds every row.
class TransactionMainTableViewController : public XLNViewController,
                                           public TransactionsObjectDelegate,
                                           public ItemSearchViewControllerDelegate {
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
    int numberOfRows() const { return int(m_cells.size()); }
    TransactionMainTableViewCell* cellForRow(int row) const;

    void loadView() override;
    void applyLanguage() override;

    // TransactionsObjectDelegate
    void transactionsObjectDidRefreshPtModels(TransactionsObject* object) override;

    // ItemSearchViewControllerDelegate
    void itemSearchViewControllerDidSelectItem(ItemSearchViewController* search,
                                               const std::shared_ptr<Item>& item) override;
    void itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search, bool shown) override;
    void itemSearchViewControllerDidShowResults(ItemSearchViewController* search, bool shown) override;

private:
    TransactionMainTableViewCell* makeCell(const std::shared_ptr<Pt>& pt);

    std::shared_ptr<TransactionsObject> m_tranObject;
    TransactionsActionProtocol* m_transactionDelegate = nullptr;
    ItemSearchViewControllerDelegate* m_searchListener = nullptr;
    ItemSearchViewController* m_itemSearch = nullptr;
    QWidget* m_searchArea = nullptr;
    QVBoxLayout* m_column = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsView = nullptr;
    QVBoxLayout* m_rows = nullptr;
    XLNLabel* m_emptyLabel = nullptr;
    QList<TransactionMainTableViewCell*> m_cells;
};
