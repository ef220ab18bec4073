/*
 * Shows the rows of one goods receipt and turns scans, taps, typed counts and deletions into calls
 * on a shared engine object, which owns the data, the filter and the selection. User input goes to
 * the engine first; the engine then calls back as its delegate, and the refresh compares its
 * visible objects with a snapshot of what the table last showed. Matching lists are patched in
 * place, others reloaded, and the totals are summed from that snapshot afterwards. The snapshot's
 * object list, its row figures and the table's own row count must stay equal in length, or the
 * next refresh falls back to a full reload. The engine may be set before or after the view is
 * built, and it may disappear at some later time, so most entry points test it first.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemViewController.h"

#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemTableViewCell.h"
#include "core/Language.h"
#include "records/Item.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/NumPadViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

ReceiptTranDetailItemViewController::ReceiptTranDetailItemViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

ReceiptTranDetailItemViewController::~ReceiptTranDetailItemViewController()
{
    // The engine can outlive this controller, so it must not keep a delegate that is gone. If the
    // engine went first, the QPointer is already null and there is nothing to undo.
    if (m_methods)
        m_methods->removeDelegate(this);
}

void ReceiptTranDetailItemViewController::setContainerViewController(XLNViewController* container,
                                                                     ItemSearchViewControllerDelegate* scannerListener)
{
    m_container = container;
    // The listener is held as a plain pointer, unlike the container: it must stay alive while this
    // controller can report to it, or be replaced here by null.
    m_scannerListener = scannerListener;
}

void ReceiptTranDetailItemViewController::loadWithTranDetailMethods(ReceiptTranDetailMethods* methods)
{
    // Leaving the old engine before joining the new one keeps a receipt no longer shown from
    // refreshing this view. Passing the same engine again just removes and adds it once more.
    if (m_methods)
        m_methods->removeDelegate(this);
    m_methods = methods;
    if (m_methods)
        m_methods->addDelegate(this);
    // Before the view is built there is no summary cell, and the refresh below returns at once. In
    // that case loadView hands the stored engine to the cell and viewDidLoad does the first
    // refresh.
    if (m_summaryCell)
        m_summaryCell->loadSummaryViewWithTranDetailMethods(methods);
    refreshItemsView();
}

void ReceiptTranDetailItemViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_searchContainer = new QWidget(view());
    m_searchContainer->setObjectName(QStringLiteral("itemSearchContainerView"));
    column->addWidget(m_searchContainer);
    m_itemSearch = newFromXib<ItemSearchViewController>();
    m_itemSearch->setDelegate(this);
    m_itemSearch->setViewType(3);
    setChildViewControllerToView(m_itemSearch, m_searchContainer);
    // The view is built now because its message label and search field are needed by the next two
    // steps.
    m_itemSearch->loadViewIfNeeded();
    // A "No item found" line under the field takes room of its own: the bar grows for it rather than draw
    // it over the field.
    m_itemSearch->messageLabel()->installEventFilter(this);
    // A scan reaches the item search whatever a tap or a closed pad did to the focus; one typed into the
    // filter counts its item instead of narrowing the rows. Under a sheet (notes, filters, the report) it is
    // refused, the sheet's words kept.
    XLNScanRouter::addScreen(this, m_itemSearch->searchField(), [this](const QString& code) { return takeScannedCode(code); });

    m_filterField = newFromXib<SearchTextFieldView>(view());
    m_filterField->setShouldHaveHideView(false);
    m_filterField->textField()->applyPlaceholderTranslationKey(QStringLiteral("placeholderReceiptItemFilter"));
    m_filterField->addMultiDelegate(this);
    m_filterField->setContentsMargins(8, 0, 8, 4);
    // A wrongly scanned row leaves by the red Delete beside the filter: the selected row, when allowed.
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 8, 0);
    filterRow->addWidget(m_filterField, 1);
    m_deleteRowButton = new XLNButton(QStringLiteral("buttonDeleteReceiptRow"), view());
    m_deleteRowButton->setObjectName(QStringLiteral("deleteRowButton"));
    m_deleteRowButton->applyButtonStyle(XLNButton::Destructive);
    m_deleteRowButton->setMinimumHeight(XLNMinimumTouchSize);
    // Nothing is selected yet. From here on refreshDeleteRowButton alone decides the state, and
    // askToDeleteSelectedRow relies on it.
    m_deleteRowButton->setEnabled(false);
    filterRow->addWidget(m_deleteRowButton);
    connect(m_deleteRowButton, &QPushButton::clicked, this, [this] { askToDeleteSelectedRow(); });
    XLNFadedReason::attach(m_deleteRowButton, [this] { sayWhyDeleteRowIsFaded(); });
    column->addLayout(filterRow);

    m_headerCell = newFromXib<ReceiptTranDetailItemTableViewCell>(view());
    m_headerCell->loadAsHeader();
    m_headerCell->applyThemeBackgroundColorName(QStringLiteral("receiptTranDetailMainInfoBackgroundColor"));
    column->addWidget(m_headerCell);

    m_table = new XLNTableView(view());
    m_table->setObjectName(QStringLiteral("itemsTableView"));
    m_table->setDataSource(this);
    // A receipt may hold thousands of lines: cells for those in view only, refilled as rows scroll in.
    m_table->setReusesCells(true);
    m_table->hideEmptyCells();
    column->addWidget(m_table, 1);

    m_summaryCell = newFromXib<ReceiptTranDetailItemTableViewCell>(view());
    // The engine may still be null here; loadWithTranDetailMethods passes it to the cell again
    // when it arrives.
    m_summaryCell->loadSummaryViewWithTranDetailMethods(m_methods);
    m_summaryCell->applyThemeBackgroundColorName(QStringLiteral("receiptTranDetailMainInfoBackgroundColor"));
    column->addWidget(m_summaryCell);
    updateSearchHeight();
}

void ReceiptTranDetailItemViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    refreshItemsView();
}

void ReceiptTranDetailItemViewController::updateSearchHeight()
{
    if (!m_searchContainer)
        return;
    // The scanner panel and the result list both need the tall area, so closing one while the
    // other is still shown keeps 280. The message gets no extra room then.
    const bool tall = (m_itemSearch && m_itemSearch->isBarcodeScannerShown()) || m_resultsShown;
    int height = tall ? ScannerShownSearchHeight : ScannerHiddenSearchHeight;
    // heightForWidth gives -1 for a widget whose height does not depend on its width, hence the
    // maximum with the size hint. A message 20 high that needs 40 when wrapped makes the bar 60 +
    // 40 + 4 = 104.
    if (XLNLabel* message = m_itemSearch ? m_itemSearch->messageLabel() : nullptr;
        !tall && message && message->isVisibleTo(m_itemSearch->view()))
        height += std::max(message->sizeHint().height(), message->heightForWidth(m_searchContainer->width())) + 4;
    m_searchContainer->setFixedHeight(height);
}

bool ReceiptTranDetailItemViewController::eventFilter(QObject* watched, QEvent* event)
{
    // These two events tell of the label being shown or hidden within its parent, even while the
    // whole screen is out of sight, which matches the isVisibleTo test in updateSearchHeight. The
    // resize is queued so that it measures after the change is complete, not in the middle of it.
    // The event itself is passed on, never swallowed.
    if (m_itemSearch && watched == m_itemSearch->messageLabel()
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        QMetaObject::invokeMethod(this, [this] { updateSearchHeight(); }, Qt::QueuedConnection);
    return XLNViewController::eventFilter(watched, event);
}

void ReceiptTranDetailItemViewController::refreshItemsView()
{
    // Callers need not know whether the view exists: a refresh that comes too early is dropped,
    // and viewDidLoad makes up for it.
    if (!isViewLoaded() || !m_methods)
        return;
    refreshDeleteRowButton();
    const auto master = m_methods->tranMaster();
    const bool closed = master && master->isClosed();
    if (m_itemSearch) {
        // A closed receipt takes no items: its search only narrows the rows.
        m_itemSearch->setToModelSearchListViewType(closed ? ItemSearchViewController::ListTypeFiltersOnly
                                                          : ItemSearchViewController::ListTypeAdds);
        m_itemSearch->setVisible(!closed);
        m_searchContainer->setVisible(!closed);
        // The search field has just been hidden and cannot take typing, so the focus moves to the
        // filter, the field that still works on a closed receipt.
        if (closed)
            m_filterField->textField()->setFocus(Qt::OtherFocusReason);
    }
    // This must come before the totals, which are summed from the row snapshot it brings up to
    // date.
    updateRows();
    // With no rows there is nothing to add up here, so the summary cell works out its own figures.
    if (m_shownRows.isEmpty()) {
        m_summaryCell->refreshSummaryView();
    } else {
        // The rows already hold their quantities as now: their sums are the receipt's totals.
        qint64 doc = 0;
        qint64 scan = 0;
        // Rows of 10 expected and 8 scanned, and 5 expected and 5 scanned, give totals of 15 and
        // 13.
        for (const ShownRow& row : std::as_const(m_shownRows)) {
            doc += row.docQty;
            scan += row.scanQty;
        }
        m_summaryCell->refreshSummaryViewWithTotals(doc, scan);
    }
    // After the reload: the selected row, without moving the list under the cashier's finger.
    QPointer<ReceiptTranDetailItemViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        // The timer fires on a later turn of the event loop, by which time the engine may be gone.
        // The row is looked up then, not captured now, so it fits the list as it stands at that
        // moment.
        if (!self || !self->m_methods)
            return;
        const int row = self->m_methods->getRowForSelectedTranDetailObject();
        if (row >= 0)
            self->selectRowWithoutScrolling(row);
    });
}

ReceiptTranDetailItemViewController::ShownRow ReceiptTranDetailItemViewController::shownRowOf(
    const ReceiptTranDetailObjectPtr& object, const ReceiptTranDetailObjectPtr& selected)
{
    // A missing object yields a row of zeros with stamp 0, the value that refreshChangedRows takes
    // as "no stamp, read again".
    if (!object)
        return {};
    return {object->docQty(), object->scanQty(), object->isDocQtyEditable, object->hasItemModel(), object == selected,
            linesStampOf(*object)};
}

quint64 ReceiptTranDetailItemViewController::linesStampOf(const ReceiptTranDetailObject& object)
{
    // Each line by its identity and its state: the same stamp means the same quantities, without reading them.
    const auto mix = [](quint64 x) {
        // Each step can be undone: a shift folded in by exclusive or, or a multiplication by an
        // odd number that wraps at 64 bits. Different inputs therefore give different outputs, and
        // a change of a single bit spreads over the whole word.
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    // The two counts start the hash in separate halves, so a line that moves from the expected
    // list to the scanned one changes the stamp even though the sequence of lines stays the same.
    quint64 h = mix((quint64(object.getDocItems().size()) << 32) ^ quint64(object.getScannedItems().size()) ^ 1);
    const auto add = [&](const PersistentRecord* line) {
        // Each line is folded into the running value, so order matters. The address tells which
        // line it is and the revision which state it is in; this works only as long as every
        // change to a line's quantity also changes its revision.
        h = mix(h ^ quint64(quintptr(line)));
        h = mix(h ^ (line ? line->revision() : 0));
    };
    for (const auto& line : object.getDocItems())
        add(line.get());
    for (const auto& line : object.getScannedItems())
        add(line.get());
    return h;
}

ReceiptTranDetailItemViewController::RowEdit ReceiptTranDetailItemViewController::rowEditBetween(
    const ReceiptTranDetailObjects& shown, const ReceiptTranDetailObjects& visible, bool sameState)
{
    // The rows shown must be the new rows less some added, or plus some removed, in the same order.
    RowEdit edit;
    // An empty list on either side, or a snapshot that no longer fits the table, goes to a full
    // reload. Identical lists return just below with no edits but still in place, so only the
    // changed figures are refreshed.
    edit.inPlace = sameState && !shown.isEmpty() && !visible.isEmpty();
    if (!edit.inPlace || visible == shown)
        return edit;
    qsizetype i = 0;
    qsizetype j = 0;
    // The lists are walked side by side, and on a mismatch the longer one is taken to hold the
    // extra row. Shown A, C and visible A, B, C: A matches, B is added at 1, C matches. Shown A,
    // B, C and visible A, C: B is removed at 1. Added positions count in the new list, removed
    // ones in the old.
    while (i < shown.size() && j < visible.size()) {
        if (shown.at(i) == visible.at(j)) {
            ++i;
            ++j;
        } else if (visible.size() > shown.size()) {
            edit.added.append({0, int(j++)});
        } else {
            edit.removed.append({0, int(i++)});
        }
    }
    for (; j < visible.size(); ++j)
        edit.added.append({0, int(j)});
    for (; i < shown.size(); ++i)
        edit.removed.append({0, int(i)});
    // Only pure additions or pure removals are patched. A swap from A, B to B, A gives a removal
    // at 0 and an addition at 1, so it is refused here and the caller reloads.
    edit.inPlace = (edit.added.isEmpty() || edit.removed.isEmpty())
        && shown.size() + edit.added.size() - edit.removed.size() == visible.size();
    return edit;
}

void ReceiptTranDetailItemViewController::reloadRows(const ReceiptTranDetailObjects& visible, bool open,
                                                     const ReceiptTranDetailObjectPtr& selected)
{
    // The snapshot is replaced as a whole, together with the open state it was taken in. This is
    // the only place that writes m_shownOpen, since in-place edits run only while that state is
    // unchanged.
    m_shownObjects = visible;
    m_shownOpen = open;
    m_shownRows.clear();
    m_shownRows.reserve(visible.size());
    for (const auto& o : visible)
        m_shownRows.append(shownRowOf(o, selected));
    m_table->reloadData();
}

void ReceiptTranDetailItemViewController::applyRowEdit(const RowEdit& edit, const ReceiptTranDetailObjects& visible,
                                                       const ReceiptTranDetailObjectPtr& selected)
{
    if (!edit.removed.isEmpty()) {
        // Removed positions refer to the old list, so they are taken from the end: with 1 and 3,
        // removing 1 first would shift the row at 3 to 2.
        for (auto it = edit.removed.crbegin(); it != edit.removed.crend(); ++it)
            m_shownRows.removeAt(it->row);
        m_table->deleteRowsAtIndexPaths(edit.removed);
    }
    if (!edit.added.isEmpty()) {
        // Added positions refer to the new list and rise, so going forward is right here: by the
        // time row 3 is inserted, all the rows before it are already in their final places.
        for (const XLNIndexPath& ip : edit.added)
            m_shownRows.insert(ip.row, shownRowOf(visible.at(ip.row), selected));
        m_table->insertRowsAtIndexPaths(edit.added);
    }
    // Stored even when nothing was added or removed. From here on the object list and the row
    // figures have the same length again, which refreshChangedRows needs as it reads both by the
    // same index.
    m_shownObjects = visible;
}

void ReceiptTranDetailItemViewController::refreshChangedRows(const ReceiptTranDetailObjects& visible,
                                                             const ReceiptTranDetailObjectPtr& selected)
{
    QList<XLNIndexPath> changed;
    for (int row = 0; row < visible.size(); ++row) {
        // Lines unchanged since the row was shown keep their quantities: a long receipt is not read through.
        const ReceiptTranDetailObjectPtr& object = visible.at(row);
        const ShownRow& was = m_shownRows.at(row);
        ShownRow now;
        // With an equal stamp the quantities are copied from the snapshot. The other three fields
        // are read afresh, because they can change without any line changing, as when another row
        // is selected.
        if (object && was.linesStamp != 0 && linesStampOf(*object) == was.linesStamp) {
            now = was;
            now.docEditable = object->isDocQtyEditable;
            now.hasItem = object->hasItemModel();
            now.selected = object == selected;
        } else {
            now = shownRowOf(object, selected);
        }
        if (!(now == m_shownRows.at(row))) {
            m_shownRows[row] = now;
            changed.append({0, row});
        } else {
            // The comparison leaves the stamp out, so a row can look the same though its lines
            // changed, for instance when one line went up by 2 and another down by 2. Keeping the
            // new stamp spares the next refresh from reading that row again.
            m_shownRows[row].linesStamp = now.linesStamp;
        }
    }
    for (const XLNIndexPath& ip : changed) {
        // Rows out of view have no cell to update. They need none, as they are filled from the
        // engine when they scroll in.
        if (auto* cell = static_cast<ReceiptTranDetailItemTableViewCell*>(m_table->cellForRowAtIndexPath(ip)))
            cell->loadDetailViewWithTranDetailMethodsForRow(m_methods, ip.row);
    }
}

void ReceiptTranDetailItemViewController::updateRows()
{
    // A scan or a typed count changes a row or adds one to a long list: only the rows that differ from
    // what is shown are made again, the rest of the list stays as it is.
    const ReceiptTranDetailObjects visible = m_methods->visibleDetailObjectsArray();
    const auto master = m_methods->tranMaster();
    const bool open = master && !master->isClosed();
    const auto selected = m_methods->getSelectedTranDetailObject();
    // Patching is allowed only if the receipt is still open or closed as before, and the table,
    // the object list and the row figures agree on the number of rows. Otherwise positions worked
    // out from the snapshot could miss the table's real rows.
    const bool sameState = open == m_shownOpen && m_table->numberOfRowsInSection(0) == m_shownObjects.size()
        && m_shownRows.size() == m_shownObjects.size();
    const RowEdit edit = rowEditBetween(m_shownObjects, visible, sameState);
    if (!edit.inPlace) {
        reloadRows(visible, open, selected);
        return;
    }
    applyRowEdit(edit, visible, selected);
    refreshChangedRows(visible, selected);
}

void ReceiptTranDetailItemViewController::selectRowWithoutScrolling(int row)
{
    // The row comes from the engine, which may be ahead of the table, so it is checked against
    // what the table holds now.
    if (row < 0 || row >= m_table->numberOfRowsInSection(0))
        return;
    m_table->selectRowAtIndexPath({0, row});
    m_table->scrollToRowAtIndexPath({0, row});
}

int ReceiptTranDetailItemViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    // The count is the engine's, not the snapshot's, so it is already the new one when
    // applyRowEdit announces inserted or deleted rows.
    return m_methods ? int(m_methods->visibleDetailObjectsArray().size()) : 0;
}

XLNTableViewCell* ReceiptTranDetailItemViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                     const XLNIndexPath& indexPath)
{
    static const QString identifier = QStringLiteral("receiptTranDetailItemTableViewCellIdentifier");
    auto* cell = qobject_cast<ReceiptTranDetailItemTableViewCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    // Signals are connected once, when the cell is made; doing so for a reused cell would run each
    // handler several times. Because one cell serves many rows over time, the handlers ask it for
    // its index path when the signal comes.
    if (!cell) {
        cell = newFromXib<ReceiptTranDetailItemTableViewCell>();
        cell->setReuseIdentifier(identifier);
        connect(cell, &ReceiptTranDetailItemTableViewCell::rowSelectionRequested, this,
                [this](ReceiptTranDetailItemTableViewCell* c) { m_table->selectRowAtIndexPath(c->indexPath()); });
        // A swiped row is selected as a tap selects it, then the red button's question is asked of it.
        connect(cell, &ReceiptTranDetailItemTableViewCell::deleteRequested, this,
                [this](ReceiptTranDetailItemTableViewCell* c) {
                    const XLNIndexPath row = c->indexPath();
                    // Tested before selecting, so a swipe on a row that cannot be deleted leaves
                    // the current selection alone.
                    if (!m_methods || row.row < 0 || !m_methods->canDeleteTranDetailObjectAtRow(row.row))
                        return;
                    m_table->selectRowAtIndexPath(row);
                    // The selection must also reach the engine, since the question below is about
                    // the engine's selected object, not the table's highlighted row.
                    tableViewDidSelectRowAtIndexPath(m_table, row);
                    askToDeleteSelectedRow();
                });
    }
    cell->loadDetailViewWithTranDetailMethodsForRow(m_methods, indexPath.row);
    return cell;
}

void ReceiptTranDetailItemViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                          const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    if (!m_methods)
        return;
    // The engine keeps the selection, so it is set before the delete button is refreshed, which
    // reads it back from there.
    m_methods->applySelectedTranDetailObject(m_methods->getVisibleTranDetailObjectForRow(indexPath.row));
    refreshDeleteRowButton();
    if (m_itemSearch)
        m_itemSearch->shouldSearchBarBecomeFirstResponder(false);
}

void ReceiptTranDetailItemViewController::refreshDeleteRowButton()
{
    if (!m_deleteRowButton)
        return;
    // No engine, no selection and a selected row hidden by the filter all come out as a negative
    // row here, and the button is then disabled.
    const int row = m_methods ? m_methods->getRowForSelectedTranDetailObject() : -1;
    m_deleteRowButton->setEnabled(row >= 0 && m_methods->canDeleteTranDetailObjectAtRow(row));
}

void ReceiptTranDetailItemViewController::sayWhyDeleteRowIsFaded()
{
    // Rows of a completed receipt stay until it is unlocked; otherwise a row must be chosen, and one that came
    // with the receipt's documents is counted, not deleted.
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    const int row = m_methods ? m_methods->getRowForSelectedTranDetailObject() : -1;
    // The default is for a chosen row that the engine will not delete. A closed receipt is tested
    // first, so its message wins even when no row is chosen.
    QString message = QStringLiteral("alertMessageReceiptRowNotDeletable");
    if (master && master->isClosed())
        message = QStringLiteral("alertMessageReceiptCompletedRowsStay");
    else if (row < 0)
        message = QStringLiteral("alertMessageChooseReceiptRowFirst");
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"), message,
                                      this);
}

void ReceiptTranDetailItemViewController::askToDeleteSelectedRow()
{
    // The receipt may have changed since the button was last set, so its state is worked out
    // again. An enabled button means that there is an engine and a selected visible row, which the
    // lines below rely on.
    refreshDeleteRowButton();
    if (!m_deleteRowButton->isEnabled())
        return;
    const auto object = m_methods->getSelectedTranDetailObject();
    const auto item = object->itemModel();
    // The item record may be missing; the code then stands alone and trimming drops the space
    // after it, so "1001 " becomes "1001".
    const QString name = QStringLiteral("%1 %2").arg(object->item(), item ? item->descr() : QString()).trimmed();
    // This only asks. The answer arrives in the alert delegate method below, which knows the
    // question by its title key. Both values go into the text in one arg call, so a percent sign
    // followed by a digit in an item's description is not taken for a place to fill.
    AlertControllerMethods::showDestructiveQuestion(
        QStringLiteral("alertTitleDeleteReceiptRow"),
        Language::translate(QStringLiteral("alertMessageDeleteReceiptRow")).arg(name, object->box_number),
        QStringLiteral("buttonDeleteReceiptRow"), this);
}

void ReceiptTranDetailItemViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(info);
    if (titleKey != QLatin1String("alertTitleDeleteReceiptRow") || actionType != AlertControllerMethods::ActionYes || !m_methods)
        return;
    // The row number is not carried through the question but looked up when the answer comes,
    // since rows added or removed in the meantime would have shifted it.
    commitDeleteForRow(m_methods->getRowForSelectedTranDetailObject());
    refreshDeleteRowButton();
}

bool ReceiptTranDetailItemViewController::commitDeleteForRow(int row)
{
    // The permission is checked again at the moment of deletion, whoever calls. The row counts in
    // the engine's visible list, and false means that nothing was removed.
    if (!m_methods || !m_methods->canDeleteTranDetailObjectAtRow(row))
        return false;
    return m_methods->removeTranDetailObject(m_methods->getVisibleTranDetailObjectForRow(row));
}

void ReceiptTranDetailItemViewController::receiptTranDetailMethodsShouldRefreshView(ReceiptTranDetailMethods* methods)
{
    Q_UNUSED(methods);
    refreshItemsView();
}

void ReceiptTranDetailItemViewController::receiptTranDetailMethodsShouldBecomeSearchBarFirstResponder(
    ReceiptTranDetailMethods* methods)
{
    Q_UNUSED(methods);
    // On a closed receipt the search is hidden, so the focus stays where it is.
    if (m_itemSearch && m_itemSearch->isVisible())
        m_itemSearch->shouldSearchBarBecomeFirstResponder(true);
}

bool ReceiptTranDetailItemViewController::receiptTranDetailMethodsPresentNumPadForTranDetailObject(
    ReceiptTranDetailMethods* methods, const ReceiptTranDetailObjectPtr& object, QObject* fromView,
    const QString& column)
{
    Q_UNUSED(methods);
    // The result tells the engine whether a pad was opened. False comes back only for a missing
    // object or before the view is built.
    if (!object || !isViewLoaded())
        return false;
    if (auto* widget = qobject_cast<QWidget*>(fromView)) {
        presentNumPad(object, widget, column);
        return true;
    }
    const int row = m_methods->getRowForTranDetailObject(object);
    if (row < 0) {
        // Hidden by the filters in force: the pad opens without a row to point at.
        presentNumPad(object, nullptr, column);
        return true;
    }
    selectRowWithoutScrolling(row);
    presentNumPad(object, m_table->cellForRowAtIndexPath({0, row}), column);
    return true;
}

void ReceiptTranDetailItemViewController::presentNumPad(const ReceiptTranDetailObjectPtr& object, QWidget* fromView,
                                                        const QString& column)
{
    Q_UNUSED(fromView);
    // One pad at a time: an earlier one is closed before the new one takes its place in m_numPad.
    if (m_numPad)
        m_numPad->closeVC();
    auto* pad = newFromXib<NumPadViewController>();
    const bool scan = column == RECEIPT_SCAN_QTY;
    // Adding to the present figure applies to the scanned quantity alone; an expected quantity is
    // always replaced.
    pad->setIsAddingValue(scan && m_methods->shouldMergeScanQty());
    pad->setNumPadTitle(scan ? QStringLiteral("labelScanQty") : QStringLiteral("labelQty"));
    pad->setDelegate(this);
    pad->setColumn(column);
    pad->setUseStepper(true);
    pad->setEnableRightLayout(true);
    // Counts are whole numbers from 0: a negative count would make a negative receipt line.
    pad->applyDecimalDigits(0);
    pad->applyMinValue(0.0);
    pad->applySelectedNumber(double(scan ? object->scanQty() : object->docQty()));
    // The pad and its object are remembered before it is shown, because the pad callbacks ignore
    // any pad other than m_numPad.
    m_numPad = pad;
    m_numPadObject = object;
    pad->presentAsKeyboardFromViewController(this);
}

void ReceiptTranDetailItemViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad,
                                                                                 const QString& code)
{
    // Other keys need no action here, and a pad that has since been replaced must not write its
    // number to the new pad's object.
    if (code != NUMPAD_BUTTON_DONE || pad != m_numPad || !m_methods)
        return;
    const auto object = m_numPadObject;
    const auto number = pad->getNumberValue();
    // Released before the value is applied, so a second Done from the same pad finds no object and
    // changes nothing.
    m_numPadObject.reset();
    if (!object || !number || *number < 0)
        return; // an empty pad changes nothing
    // A typed count of 7 goes to the scanned quantity alone on a receipt made from documents, and
    // to both scanned and expected on a free one. A typed expected quantity never touches the
    // scanned one.
    QStringList columns{pad->column()};
    const auto master = m_methods->tranMaster();
    // A free receipt expects what was counted.
    if (master && !master->isFromDocs() && pad->column() == RECEIPT_SCAN_QTY)
        columns << RECEIPT_DOC_QTY;
    m_methods->applyValueToColumnsForTranDetailObject(qRound64(*number), columns, object);
}

void ReceiptTranDetailItemViewController::numPadViewControllerDidReceiveScannedCode(NumPadViewController* pad,
                                                                                  const QString& code)
{
    if (pad != m_numPad)
        return;
    // Letting go of the object first means this pad can no longer change its row, whatever the
    // scan brings about.
    m_numPadObject.reset();
    // The next item was scanned while the pad was open: the pad closed unchanged, the item counts as any
    // scan does, whether the search shows or not.
    XLNScanRouter::deliver(code, this);
}

void ReceiptTranDetailItemViewController::itemSearchViewControllerDidSelectItem(ItemSearchViewController* search,
                                                                              const std::shared_ptr<Item>& item)
{
    Q_UNUSED(search);
    if (!m_methods || !item)
        return;
    // A scan right after the receipt was opened, while its lines are still being read, is kept for them; one
    // on a receipt whose read failed reads it again (a new failure is told again).
    if (m_methods->isLoading() || m_methods->loadFailed()) {
        // The item is queued before the new load is started, so it is already waiting even if that
        // load ends before the call returns.
        m_scannedWhileLoading.append(item);
        if (!m_methods->isLoading())
            m_methods->loadWithReceiptTranMaster(m_methods->tranMaster());
        return;
    }
    m_methods->addItemModels({item});
}

void ReceiptTranDetailItemViewController::receiptTranDetailMethodsDidFinishLoading(ReceiptTranDetailMethods* methods)
{
    Q_UNUSED(methods);
    // The queue is emptied before any item is added, so items scanned during the loop collect in a
    // fresh list and are not mixed with those being worked through.
    const auto items = std::exchange(m_scannedWhileLoading, {});
    for (qsizetype i = 0; i < items.size() && m_methods; ++i) {
        // Read again meanwhile: the rest waits for that load to end.
        if (m_methods->isLoading()) {
            // The leftover items go ahead of newer ones to keep the order of scanning. If A, B, C
            // were waiting, a new load began after A and D was scanned since, the queue becomes B,
            // C, D.
            m_scannedWhileLoading = items.mid(i) + m_scannedWhileLoading;
            return;
        }
        m_methods->addItemModels({items.at(i)});
    }
}

bool ReceiptTranDetailItemViewController::takeScannedCode(const QString& code)
{
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    // Only in sight: not while a sheet or a screen pushed over the receipt hides it (its completion).
    if (!m_itemSearch || !master || master->isClosed() || code.isEmpty() || !XLNScanRouter::isOnTop(this))
        return false;
    m_itemSearch->searchField()->setText(code);
    m_itemSearch->searchBarSearchButtonClicked();
    // True says that the code was handed to the search, not that an item was found for it.
    return true;
}

void ReceiptTranDetailItemViewController::itemSearchViewControllerDidPresentBarcodeScanner(
    ItemSearchViewController* search, bool shown)
{
    updateSearchHeight();
    if (m_scannerListener)
        m_scannerListener->itemSearchViewControllerDidPresentBarcodeScanner(search, shown);
}

QList<ItemSearchCatalogue::Hit> ReceiptTranDetailItemViewController::itemSearchViewControllerWillPresentResults(
    ItemSearchViewController* search, QList<ItemSearchCatalogue::Hit> hits)
{
    Q_UNUSED(search);
    // The chosen box's own items first: a search in a box is most often for what it holds.
    return m_methods ? m_methods->getSortedItemSearchHits(std::move(hits)) : hits;
}

void ReceiptTranDetailItemViewController::itemSearchViewControllerDidShowResults(ItemSearchViewController* search,
                                                                               bool shown)
{
    Q_UNUSED(search);
    // Remembered, not just passed on, because updateSearchHeight also runs when the scanner panel
    // or the message changes and must still know that results are shown.
    m_resultsShown = shown;
    updateSearchHeight();
}

void ReceiptTranDetailItemViewController::searchTextFieldViewDidChangeText(SearchTextFieldView* view,
                                                                          const QString& text)
{
    Q_UNUSED(view);
    // The filter lives in the engine, which decides what its visible array holds. The totals
    // follow it too, as they are summed over the rows shown.
    if (m_methods)
        m_methods->applyItemFilter(text);
}

bool ReceiptTranDetailItemViewController::searchTextFieldViewShouldClear(SearchTextFieldView* view)
{
    Q_UNUSED(view);
    if (m_methods)
        m_methods->applyItemFilter(QString());
    return true;
}
