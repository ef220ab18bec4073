#include "ui/transaction/TransactionMainTableViewController.h"
#include "ui/XLNRetire.h"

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
    column->addWidget(m_searchArea, 0);
    setChildViewControllerToView(m_itemSearch, m_searchArea);
    m_column = column;

    m_scroll = new QScrollArea(view());
    m_scroll->setObjectName(QStringLiteral("transactionLines"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsView = new QWidget;
    m_rows = new QVBoxLayout(m_rowsView);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(1);
    m_emptyLabel = new XLNLabel(m_rowsView);
    m_emptyLabel->setObjectName(QStringLiteral("transactionLinesEmpty"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    m_rows->addWidget(m_emptyLabel);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsView);
    QScroller::grabGesture(m_scroll->viewport(), QScroller::LeftMouseButtonGesture);
    column->addWidget(m_scroll, 1);
}

void TransactionMainTableViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    m_emptyLabel->applyTranslationKey(QStringLiteral("labelTransactionNoLines"));
}

void TransactionMainTableViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject)
{
    loadViewIfNeeded();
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
    m_itemSearch->shouldSearchBarBecomeFirstResponder(become && m_itemSearch->isEnabled());
}

void TransactionMainTableViewController::reloadData()
{
    loadViewIfNeeded();
    XLNRetire::widgets(m_cells);
    m_cells.clear();
    refreshRows();
    m_itemSearch->setEnabled(!m_tranObject || !m_tranObject->isFinalized());
}

TransactionMainTableViewCell* TransactionMainTableViewController::makeCell(const std::shared_ptr<Pt>& pt)
{
    auto* cell = getTranCellNib(m_rowsView);
    cell->setPtModel(pt);
    cell->setTranObject(m_tranObject);
    connect(cell, &XLNTableViewCell::tapped, this, [this](XLNTableViewCell* tapped) {
        auto* row = static_cast<TransactionMainTableViewCell*>(tapped);
        applyFocusToTransactionCell(row);
        didSelectCellAtIndexPathWithCellPt(int(m_cells.indexOf(row)), row->ptModel());
    });
    prepareCellWithPtAtIndexPath(cell, pt, int(m_cells.size()));
    cell->updateUI();
    return cell;
}

void TransactionMainTableViewController::refreshRows()
{
    const QList<std::shared_ptr<Pt>> lines = m_tranObject ? m_tranObject->ptModelsArray() : QList<std::shared_ptr<Pt>>{};
    // Rows of lines that left the document.
    for (int i = int(m_cells.size()) - 1; i >= 0; --i) {
        if (!lines.contains(m_cells.at(i)->ptModel()))
            XLNRetire::widget(m_cells.takeAt(i));
    }
    bool added = false;
    for (int i = 0; i < lines.size(); ++i) {
        const auto& pt = lines.at(i);
        if (i < m_cells.size() && m_cells.at(i)->ptModel() == pt) {
            m_cells.at(i)->updateUI();
            continue;
        }
        auto* cell = makeCell(pt);
        m_cells.insert(i, cell);
        // After the empty text, before the stretch.
        m_rows->insertWidget(i + 1, cell);
        added = true;
    }
    m_emptyLabel->setVisible(m_cells.isEmpty());
    if (added) {
        // The cashier sees the line just scanned.
        QScrollBar* bar = m_scroll->verticalScrollBar();
        QMetaObject::invokeMethod(bar, [bar] { bar->setValue(bar->maximum()); }, Qt::QueuedConnection);
    }
}

TransactionMainTableViewCell* TransactionMainTableViewController::cellForRow(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells.at(row) : nullptr;
}

void TransactionMainTableViewController::addSelectedItemsArray(const QList<std::shared_ptr<Pt>>& lines)
{
    if (!m_tranObject || lines.isEmpty())
        return;
    Error error;
    if (!m_tranObject->addPtModels(lines, &error, false) && error)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
}

void TransactionMainTableViewController::transactionsObjectDidRefreshPtModels(TransactionsObject* object)
{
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
    if (m_searchListener)
        m_searchListener->itemSearchViewControllerDidPresentBarcodeScanner(search, shown);
}

void TransactionMainTableViewController::itemSearchViewControllerDidShowResults(ItemSearchViewController* search,
                                                                                bool shown)
{
    // The results take the room of the lines while they are up.
    m_scroll->setVisible(!shown);
    m_column->setStretchFactor(m_searchArea, shown ? 1 : 0);
    if (m_searchListener)
        m_searchListener->itemSearchViewControllerDidShowResults(search, shown);
}
