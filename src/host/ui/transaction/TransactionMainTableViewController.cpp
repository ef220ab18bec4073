/*
 * Shows a document's lines as table rows under an item search and keeps the two in step. The rows
 * are served from m_lines, a snapshot of the document's line list, so the snapshot has to be
 * replaced before the table is told to reload or insert. An item picked in the search goes to the
 * document, not to the table; the rows follow when the document reports refreshed lines and
 * refreshRows compares its list with the snapshot. Taps and cell creation go through virtual
 * methods, which lets a subclass bring its own row and editor.
 */
#include "ui/transaction/TransactionMainTableViewController.h"

#include "records/Pt.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/transaction/TransactionMainTableViewCell.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

TransactionMainTableViewController::TransactionMainTableViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

TransactionMainTableViewController::~TransactionMainTableViewController()
{
    // The document holds a plain pointer to this list as its delegate and may be shared with other
    // owners, so the registration must not outlive the list.
    if (m_tranObject)
        m_tranObject->removeDelegate(this);
}

void TransactionMainTableViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_itemSearch = newFromXib<ItemSearchViewController>();
    m_itemSearch->setDelegate(this);
    m_searchArea = new QWidget(view());
    m_searchArea->setObjectName(QStringLiteral("itemSearchArea"));
    // With stretch 0 here and 1 for the table, the lines get the spare height. The layout is kept
    // in m_column because itemSearchViewControllerDidShowResults changes this factor later.
    column->addWidget(m_searchArea, 0);
    setChildViewControllerToView(m_itemSearch, m_searchArea);
    m_column = column;

    m_table = new XLNTableView(view());
    m_table->setObjectName(QStringLiteral("transactionLines"));
    m_table->setReusesCells(true);
    // A tap on a line opens its editor or a column's pad; the list itself marks no selection.
    m_table->setAllowsSelection(false);
    m_table->setEmptyTranslationKey(QStringLiteral("labelTransactionNoLines"));
    m_table->setDataSource(this);
    column->addWidget(m_table, 1);
}

void TransactionMainTableViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
}

void TransactionMainTableViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject)
{
    loadViewIfNeeded();
    // Loading the same document again skips the registration, so this list is not added as a
    // delegate twice, but the rows are still rebuilt. A null document leaves an empty table.
    if (m_tranObject != tranObject) {
        if (m_tranObject)
            m_tranObject->removeDelegate(this);
        m_tranObject = tranObject;
        if (m_tranObject)
            m_tranObject->addDelegate(this);
    }
    reloadData();
}

void TransactionMainTableViewController::shouldSearchBarBecomeFirstResponder(bool become)
{
    loadViewIfNeeded();
    // A finished document takes no lines: its search field stays without the focus.
    m_itemSearch->setEnabled(!m_tranObject || !m_tranObject->isFinalized());
    // Reads the enabled state set just above, so the order matters: a request for focus on a
    // finalized document arrives here as false.
    m_itemSearch->shouldSearchBarBecomeFirstResponder(become && m_itemSearch->isEnabled());
}

void TransactionMainTableViewController::reloadData()
{
    loadViewIfNeeded();
    // The snapshot comes first, because the table asks this class for its row count and cells, and
    // both are answered from m_lines.
    m_lines = m_tranObject ? m_tranObject->ptModelsArray() : QList<std::shared_ptr<Pt>>{};
    m_table->reloadData();
    m_itemSearch->setEnabled(!m_tranObject || !m_tranObject->isFinalized());
}

int TransactionMainTableViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    // Counts the snapshot, not the document, so the count agrees with the rows until the next
    // refresh.
    return int(m_lines.size());
}

XLNTableViewCell* TransactionMainTableViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                    const XLNIndexPath& indexPath)
{
    static const QString identifier = QStringLiteral("transactionLineCell");
    auto* cell = qobject_cast<TransactionMainTableViewCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = getTranCellNib(nullptr);
        cell->setReuseIdentifier(identifier);
        // Connected once, when the cell is created. The line and index are read from the cell at
        // the time of the tap; capturing them here would make a reused row open the line it was
        // first made for.
        connect(cell, &XLNTableViewCell::tapped, this, [this](XLNTableViewCell* tapped) {
            auto* row = static_cast<TransactionMainTableViewCell*>(tapped);
            applyFocusToTransactionCell(row);
            didSelectCellAtIndexPathWithCellPt(row->indexPath().row, row->ptModel());
        });
    }
    // An index outside the list gives a null line instead of an assertion.
    const auto pt = m_lines.value(indexPath.row);
    cell->setIndexPath(indexPath);
    cell->setPtModel(pt);
    cell->setTranObject(m_tranObject);
    prepareCellWithPtAtIndexPath(cell, pt, indexPath.row);
    cell->updateUI();
    // Set on each fill, so a reused row drops the mark of its former line. The check on pt keeps a
    // null line from matching when no line has been touched.
    cell->applyLastSelected(pt && pt == m_lastSelectedPt.lock());
    return cell;
}

void TransactionMainTableViewController::refreshRows()
{
    loadViewIfNeeded();
    const QList<std::shared_ptr<Pt>> lines = m_tranObject ? m_tranObject->ptModelsArray() : QList<std::shared_ptr<Pt>>{};
    // Shared pointers compare by identity, so a line whose values changed still counts as the same
    // line. Each visible cell then finds out for itself whether it has something to redraw.
    if (lines == m_lines) {
        // The same lines, some changed: the rows in view are drawn again.
        for (XLNTableViewCell* cell : m_table->visibleCells())
            static_cast<TransactionMainTableViewCell*>(cell)->updateUI();
        return;
    }
    // A line added at the end of what the rows show (a scan) gets a row there; anything else rebuilds them.
    const bool appended = lines.size() > m_lines.size() && lines.mid(0, m_lines.size()) == m_lines;
    // With A, B, C shown and A, B, C, D, E in the document, rows 3 and 4 are inserted and row 4 is
    // scrolled to. A removed, replaced or reordered line breaks the common start and leads to the
    // full reload below.
    if (appended) {
        QList<XLNIndexPath> added;
        for (qsizetype i = m_lines.size(); i < lines.size(); ++i)
            added.append({0, int(i)});
        m_lines = lines;
        m_table->insertRowsAtIndexPaths(added);
        // Lines already on screen may have changed along with the addition, so they are redrawn
        // too.
        for (XLNTableViewCell* cell : m_table->visibleCells())
            static_cast<TransactionMainTableViewCell*>(cell)->updateUI();
        // The cashier sees the line just scanned.
        m_table->scrollToRowAtIndexPath({0, int(lines.size()) - 1});
        return;
    }
    m_lines = lines;
    m_table->reloadData();
}

TransactionMainTableViewCell* TransactionMainTableViewController::cellForRow(int row) const
{
    return m_table ? static_cast<TransactionMainTableViewCell*>(m_table->cellForRowAtIndexPath({0, row})) : nullptr;
}

void TransactionMainTableViewController::addSelectedItemsArray(const QList<std::shared_ptr<Pt>>& lines)
{
    if (!m_tranObject || lines.isEmpty())
        return;
    Error error;
    // A failure that sets no error is silent.
    if (!m_tranObject->addPtModels(lines, &error, false) && error)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
}

void TransactionMainTableViewController::transactionsObjectDidRefreshPtModels(TransactionsObject* object)
{
    // A report from a document other than the loaded one is ignored.
    if (m_tranObject.get() == object)
        refreshRows();
}

void TransactionMainTableViewController::itemSearchViewControllerDidSelectItem(ItemSearchViewController* search,
                                                                               const std::shared_ptr<Item>& item)
{
    Q_UNUSED(search);
    if (!m_tranObject || !item)
        return;
    Error error;
    if (!m_tranObject->addItemModel(item, std::nullopt, &error) && error) {
        // Refusals with a warning reach the screen through the document's listeners; others are shown here.
        if (error.domain() != QStringLiteral("TransactionItemError") || !error.isWarning())
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                               this);
    }
}

void TransactionMainTableViewController::itemSearchViewControllerDidPresentBarcodeScanner(ItemSearchViewController* search,
                                                                                          bool shown)
{
    // The listener is a plain pointer that is not owned: whoever sets it must reset it before it
    // is destroyed.
    if (m_searchListener)
        m_searchListener->itemSearchViewControllerDidPresentBarcodeScanner(search, shown);
}

void TransactionMainTableViewController::itemSearchViewControllerDidShowResults(ItemSearchViewController* search,
                                                                                bool shown)
{
    // The results take the room of the lines while they are up.
    m_table->setVisible(!shown);
    // A hidden table takes no part in the layout, so the search area gets the full height. Hiding
    // the results restores factor 0 and gives the room back to the lines.
    m_column->setStretchFactor(m_searchArea, shown ? 1 : 0);
    if (m_searchListener)
        m_searchListener->itemSearchViewControllerDidShowResults(search, shown);
}
