// The goods-receipt engine: loading, boxes and their selection, filters and the rows they leave.

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"

#include "concurrent/BackgroundWork.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/sale/SalesTransactionObject.h"

#include <algorithm>

// What a load reads and groups on its worker thread.
struct ReceiptTranDetailMethods::LoadResult {
    // The value of `m_loadGeneration` when the load began. `applyLoad` and `failLoad` drop a
    // result whose number no longer matches.
    quint64 generation = 0;
    // The key and links are copied from the header on the GUI thread, so the worker reads these
    // fields and never the header record itself.
    std::optional<qint64> map;
    QString pda;
    bool fromDocs = false;
    std::optional<qint64> mapReceipt;
    QString pdaReceipt;
    std::optional<qint64> mapDifference;
    QString pdaDifference;

    ReceiptTranGrouping g;
    QList<std::shared_ptr<ReceiptTranDoc>> docs;
    // The highest `line` of the scanned and of the expected lines, counted apart because the two
    // kinds live in separate tables.
    qint64 scanMaxLine = 0;
    qint64 docMaxLine = 0;
    std::shared_ptr<Dt> receiptDt;
    std::shared_ptr<Dt> differenceDt;
    // A read that failed: the receipt stays unread (no write may go to it), never read as empty.
    Error error;
};

namespace {

// Maps each item found by its code. A code without an item record is simply absent, and callers
// must expect that.
QHash<QString, std::shared_ptr<Item>> itemsByCode(const QString& sql, const QVariantList& binds, Error* error)
{
    QHash<QString, std::shared_ptr<Item>> out;
    for (const auto& item : DatabaseConnection::forCurrentThread().queryAs<Item>(sql, binds, error))
        out.insert(item->code(), item);
    return out;
}

// Null has two meanings here: the header links no document (map absent or 0, or an empty pda), or
// the read failed, which shows only in `error`.
std::shared_ptr<Dt> linkedDt(const std::optional<qint64>& map, const QString& pda, Error* error)
{
    if (map.value_or(0) == 0 || pda.isEmpty())
        return nullptr;
    const auto read = Dt::fetchWithKey({*map, pda});
    return read.succeeded(error) ? read.value() : nullptr;
}

} // namespace

ReceiptTranDetailMethods::ReceiptTranDetailMethods(QObject* parent)
    : QObject(parent)
{
}

ReceiptTranDetailMethods::~ReceiptTranDetailMethods() = default;

std::shared_ptr<ReceiptPolicy> ReceiptTranDetailMethods::receiptPolicy() const
{
    return m_tranMaster ? ReceiptPolicy::cachedReceiptPolicyForCode(m_tranMaster->receipt_policy()) : nullptr;
}

// ---- Loading

void ReceiptTranDetailMethods::loadWithReceiptTranMaster(const std::shared_ptr<ReceiptTranMaster>& tranMaster)
{
    // Raising the number first makes a load still in flight stale: when it comes back, its
    // generation differs and it is dropped.
    const quint64 generation = ++m_loadGeneration;
    // The filters outlive a load; everything else starts over.
    ReceiptTranGrouping fresh;
    fresh.boxFilter = m_g.boxFilter;
    fresh.itemFilter = m_g.itemFilter;
    fresh.statusFilter = m_g.statusFilter;
    // Replacing the whole grouping also drops the old objects, boxes and selection, so nothing of
    // the previous receipt can be shown or edited while the new one is read.
    m_g = fresh;
    m_docs.clear();
    m_receiptTran.reset();
    m_differenceTran.reset();
    m_scanMaxLine = 0;
    m_docMaxLine = 0;
    m_tranMaster = tranMaster;

    // Shared by both callbacks below: the worker fills it, then the GUI callback takes it over.
    // Without a header it keeps no key, so `runLoad` returns at once and the load ends as an empty
    // receipt.
    auto result = std::make_shared<LoadResult>();
    result->generation = generation;
    if (tranMaster) {
        result->map = tranMaster->map();
        result->pda = tranMaster->pda();
        result->fromDocs = tranMaster->isFromDocs();
        result->mapReceipt = tranMaster->map_receipt();
        result->pdaReceipt = tranMaster->pda_receipt();
        result->mapDifference = tranMaster->map_difference();
        result->pdaDifference = tranMaster->pda_difference();
        // Expected quantities can be typed only on an open receipt that does not come from
        // documents. `unlockReceiptTranWithError` applies the same rule when it reopens one.
        result->g.docQtyEditable = !tranMaster->isClosed() && !result->fromDocs;
    }
    result->g.shouldBeGroupedByBox = result->fromDocs;
    result->g.boxFilter = fresh.boxFilter;
    result->g.itemFilter = fresh.itemFilter;
    result->g.statusFilter = fresh.statusFilter;
    // The live grouping gets the flag at once, so screens asking during the load already see it.
    // `runLoad` may still turn it off in the result.
    m_g.shouldBeGroupedByBox = result->fromDocs;

    // Set before the delegates are told, so a write they try from the callback is already refused
    // by `isUnread`.
    m_loading = true;
    m_loadFailed = false;
    m_delegates.forEachDelegate([this](ReceiptTranDetailMethodsDelegate* d) { d->receiptTranDetailMethodsDidStartLoading(this); });
    emit loadingStarted();

    BackgroundWork::run(
        this, [result] { runLoad(*result); },
        [this, result](const BackgroundResult<void>& loaded) {
            // A load fails in two ways: the background run gives no answer, or it answers but a
            // read left its error in the result. Both must reach `failLoad`, or the receipt would
            // pass for an empty one.
            if (loaded.isAnswered() && !result->error)
                applyLoad(result);
            else
                failLoad(result->generation, loaded.isAnswered() ? result->error : loaded.error());
        });
}

void ReceiptTranDetailMethods::failLoad(quint64 generation, const Error& error)
{
    if (generation != m_loadGeneration)
        return; // a newer load is under way
    // Both flags change before anyone is told. `isUnread` stays true through `m_loadFailed`, so
    // writes remain refused until a later load succeeds. `loadingFinished` is emitted here too, so
    // its listeners must ask `loadFailed()` for the outcome.
    m_loading = false;
    m_loadFailed = true;
    m_delegates.forEachDelegate([&](ReceiptTranDetailMethodsDelegate* d) { d->receiptTranDetailMethodsDidFailLoading(this, error); });
    emit loadingFinished();
}

// Runs on the worker thread and is static, so it can reach only the result and no member of the
// engine. It reads boxes, documents and both kinds of lines, groups them, attaches the items,
// selects a first box and reads the linked documents.
void ReceiptTranDetailMethods::runLoad(LoadResult& r)
{
    ReceiptTranGrouping& g = r.g;
    if (!r.map || r.pda.isEmpty())
        return;
    // Each read fills `r.error` only when it fails; the first failure ends the load.
    if (g.shouldBeGroupedByBox) {
        g.setStoredBoxes(ReceiptTranBox::fetchWithMapAndPda(r.map, r.pda, &r.error));
        g.boxes = g.storedBoxes;
    }
    if (r.fromDocs && !r.error)
        r.docs = ReceiptTranDoc::fetchWithMapAndPda(r.map, r.pda, &r.error);

    // Expected and scanned lines go into one list, so the grouping gets both kinds together in a
    // single call.
    RecordList lines;
    if (!r.error) {
        for (const auto& l : ReceiptTranDetail::fetchWithMapAndPda(r.map, r.pda, &r.error)) {
            // A line without a number counts as 0: numbers 1, 4 and none give a maximum of 4.
            r.docMaxLine = std::max(r.docMaxLine, l->line().value_or(0));
            lines.append(l);
        }
    }
    if (!r.error) {
        for (const auto& l : ReceiptTranDetail2::fetchWithMapAndPda(r.map, r.pda, &r.error)) {
            r.scanMaxLine = std::max(r.scanMaxLine, l->line().value_or(0));
            lines.append(l);
        }
    }
    if (r.error)
        return;
    g.addReceiptTranDetailModels(lines);

    if (!g.objects.isEmpty()) {
        // The key is bound twice, once for each line table. UNION removes duplicates, so an item
        // both expected and scanned is looked up once.
        const auto items = itemsByCode(
            QStringLiteral("SELECT item.* FROM item WHERE item.code IN ("
                           "SELECT item FROM receipt_tran_detail WHERE map = ? AND pda = ? UNION "
                           "SELECT item FROM receipt_tran_detail2 WHERE map = ? AND pda = ?)"),
            {*r.map, r.pda, *r.map, r.pda}, &r.error);
        if (r.error)
            return;
        if (!items.isEmpty()) {
            for (const auto& o : g.objects) {
                // Objects with the same code are handed the same `Item` pointer. A code missing
                // from the result gets a default item made from the code alone.
                const auto item = items.value(o->item());
                o->setItemModel(item ? item : Item::initWithDefaultValuesForCode(o->item()));
            }
        }
    }

    // The first box is selected from all boxes, not from the visible ones. If the kept box filter
    // hides it, it stays selected and `getSelectedTranBoxRow` gives -1.
    if (!g.boxes.isEmpty()) {
        g.applyBoxFilter(g.boxFilter, false);
        g.selectedBoxes = {g.boxes.first()};
    } else {
        // A receipt from documents with neither boxes nor lines behaves like one without boxes.
        g.shouldBeGroupedByBox = false;
    }
    // These reads belong to the load as well: an error left here sends it to `failLoad`, although
    // the lines were read.
    r.differenceDt = linkedDt(r.mapDifference, r.pdaDifference, &r.error);
    r.receiptDt = linkedDt(r.mapReceipt, r.pdaReceipt, &r.error);
    // The rows are built last, once the objects, the item models and the selected box are in
    // place.
    g.refreshVisibleRows(false);
}

void ReceiptTranDetailMethods::applyLoad(const std::shared_ptr<LoadResult>& r)
{
    if (r->generation != m_loadGeneration)
        return; // a newer load is under way
    // Taken before `m_g` is overwritten: the user may have changed the filters in the live
    // grouping after the load copied them.
    const QString itemFilter = m_g.itemFilter;
    const uint statusFilter = m_g.statusFilter;
    const QString boxFilter = m_g.boxFilter;
    m_g = std::move(r->g);
    m_docs = r->docs;
    m_scanMaxLine = r->scanMaxLine;
    m_docMaxLine = r->docMaxLine;
    // Each document is paired with the address of its member, so one loop fills both. The
    // transaction objects are made here, on the GUI thread, from the records the worker read. A
    // member stays null, as the start of the load left it, when there is no document or it does
    // not load.
    for (auto [dt, target] : {std::pair{r->differenceDt, &m_differenceTran}, std::pair{r->receiptDt, &m_receiptTran}}) {
        if (!dt)
            continue;
        auto tran = std::make_shared<SalesTransactionObject>();
        if (tran->loadTransaction(dt))
            *target = tran;
    }
    // Filters changed while the load ran apply to what it found.
    if (!ReceiptTranGrouping::sameText(boxFilter, m_g.boxFilter))
        m_g.applyBoxFilter(boxFilter, false);
    // For example, a load started with status 0 while the user chose 2 meanwhile: the result was
    // built for 0, so 2 is put back and the rows are filtered again.
    if (!ReceiptTranGrouping::sameText(itemFilter, m_g.itemFilter) || statusFilter != m_g.statusFilter) {
        m_g.itemFilter = itemFilter;
        m_g.statusFilter = statusFilter;
        m_g.refreshVisibleRows(true);
    }
    // Cleared before the screens refresh, because `canEditTranDetailObject` answers false for as
    // long as this is set.
    m_loading = false;
    refreshView();
    refreshBoxView();
    m_delegates.forEachDelegate([this](ReceiptTranDetailMethodsDelegate* d) { d->receiptTranDetailMethodsDidFinishLoading(this); });
    emit loadingFinished();
}

QHash<QString, std::shared_ptr<Item>> ReceiptTranDetailMethods::fetchItemModelsForReceiptTranMaster(
    const std::shared_ptr<ReceiptTranMaster>& tranMaster)
{
    if (!tranMaster || !tranMaster->map() || tranMaster->pda().isEmpty())
        return {};
    // The statement has four placeholders, map and pda for each line table, so the pair is bound
    // as `key + key`. No error is passed on: a failed read is not reported to the caller.
    const QVariantList key = {*tranMaster->map(), tranMaster->pda()};
    return itemsByCode(QStringLiteral("SELECT item.* FROM item WHERE item.code IN ("
                                      "SELECT item FROM receipt_tran_detail WHERE map = ? AND pda = ? UNION "
                                      "SELECT item FROM receipt_tran_detail2 WHERE map = ? AND pda = ?)"),
                       key + key, nullptr);
}

QHash<QString, std::shared_ptr<Item>> ReceiptTranDetailMethods::fetchItemModelsForReceiptTranDoc(
    const std::shared_ptr<ReceiptTranDoc>& doc)
{
    if (!doc || !doc->map() || !doc->doc_map())
        return {};
    // Only the expected lines are searched, matched by the key of the receipt and by the key of
    // the source document.
    return itemsByCode(QStringLiteral("SELECT item.* FROM item WHERE item.code IN (SELECT item FROM receipt_tran_detail "
                                      "WHERE map = ? AND pda = ? AND doc_map = ? AND doc_pda = ?)"),
                       {*doc->map(), doc->pda(), *doc->doc_map(), doc->doc_pda()}, nullptr);
}

QList<ReceiptTranDetailMethods::StatusFilter> ReceiptTranDetailMethods::statusFilters()
{
    // The numbers are the values `applyStatusFilter` accepts. It turns anything above 4 into 0, so
    // a status added here needs that limit raised too.
    return {{0, QStringLiteral("labelAll")},
            {1, QStringLiteral("labelMatched")},
            {2, QStringLiteral("labelDifference")},
            {3, QStringLiteral("labelOverplus")},
            {4, QStringLiteral("labelDeficit")}};
}

// ---- Telling the screens

void ReceiptTranDetailMethods::refreshView()
{
    m_delegates.forEachDelegate([this](ReceiptTranDetailMethodsDelegate* d) { d->receiptTranDetailMethodsShouldRefreshView(this); });
}

void ReceiptTranDetailMethods::refreshBoxView()
{
    m_delegates.forEachDelegate([this](ReceiptTranDetailMethodsDelegate* d) { d->receiptTranDetailMethodsShouldRefreshBoxView(this); });
}

void ReceiptTranDetailMethods::reportError(const Error& error)
{
    m_delegates.forEachDelegate([&](ReceiptTranDetailMethodsDelegate* d) { d->receiptTranDetailMethodsDidFailWithError(this, error); });
}

// `itemsOnly` is true when just the item or status filter changed, and false when the box
// selection did. `refresh` tells whether the delegates hear of the new rows.
void ReceiptTranDetailMethods::refreshVisibleDetailObjects(bool refresh, bool itemsOnly)
{
    m_g.refreshVisibleRows(itemsOnly);
    if (refresh)
        refreshView();
}

// ---- Boxes

void ReceiptTranDetailMethods::applySelectedTranBoxes(const ReceiptTranBoxes& boxes)
{
    // Nulls and repeats are skipped: A, A, null, B selects A and B. Boxes are compared by pointer,
    // so a second record with the same number counts as another box.
    m_g.selectedBoxes.clear();
    for (const auto& b : boxes) {
        if (b && !m_g.selectedBoxes.contains(b))
            m_g.selectedBoxes.append(b);
    }
    refreshVisibleDetailObjects(true, false);
}

void ReceiptTranDetailMethods::addSelectedTranBox(const ReceiptTranBoxPtr& box)
{
    if (!box || m_g.selectedBoxes.contains(box))
        return;
    m_g.selectedBoxes.append(box);
    refreshVisibleDetailObjects(true, false);
}

void ReceiptTranDetailMethods::removeSelectedTranBox(const ReceiptTranBoxPtr& box)
{
    // `removeOne` returns false for a box that was not selected, which spares the screens a
    // needless refresh.
    if (!m_g.selectedBoxes.removeOne(box))
        return;
    refreshVisibleDetailObjects(true, false);
}

int ReceiptTranDetailMethods::getSelectedTranBoxRow() const
{
    if (m_g.selectedBoxes.size() != 1 || m_g.visibleBoxes.isEmpty())
        return -1;
    return int(m_g.visibleBoxes.indexOf(m_g.selectedBoxes.first()));
}

ReceiptTranBoxPtr ReceiptTranDetailMethods::getVisibleTranBoxForRow(int row) const
{
    return row >= 0 && row < m_g.visibleBoxes.size() ? m_g.visibleBoxes.at(row) : nullptr;
}

void ReceiptTranDetailMethods::applyBoxFilter(const QString& text)
{
    // The box list is refreshed only when the grouping reports a change, but the search bar is
    // given the focus in either case.
    if (m_g.applyBoxFilter(text, true))
        refreshBoxView();
    m_delegates.forEachDelegate(
        [this](ReceiptTranDetailMethodsDelegate* d) { d->receiptTranDetailMethodsShouldBecomeSearchBarFirstResponder(this); });
}

bool ReceiptTranDetailMethods::updateTranBox(const ReceiptTranBoxPtr& box, Error* error)
{
    // The caller's error is cleared first. An unread receipt or a null box then gives false with
    // no error set, while a refused or failed save both sets it and tells the delegates.
    setError(error, Error());
    if (isUnread() || !box)
        return false;
    Error e;
    if (!box->map() || box->pda().isEmpty())
        e = Error::errorWithTranslationKey(QStringLiteral("alertMessageReceiptBoxNotStored"));
    else
        PersistentRecord::saveModelsArray({box}, &e);
    if (e) {
        setError(error, e);
        reportError(e);
        return false;
    }
    return true;
}

// ---- Items

void ReceiptTranDetailMethods::applyItemFilter(const QString& text)
{
    // Compared before the old text is overwritten. A text that `sameText` takes as equal is still
    // stored, but the rows are not rebuilt.
    const bool changed = !ReceiptTranGrouping::sameText(text, m_g.itemFilter);
    m_g.itemFilter = text;
    if (changed)
        refreshVisibleDetailObjects(true, true);
}

void ReceiptTranDetailMethods::applyStatusFilter(uint status)
{
    // An unknown status falls back to showing all rows: 7 becomes 0.
    if (status > 4)
        status = 0;
    const bool changed = status != m_g.statusFilter;
    m_g.statusFilter = status;
    if (changed)
        refreshVisibleDetailObjects(true, true);
}

ReceiptTranDetailObjectPtr ReceiptTranDetailMethods::getVisibleTranDetailObjectForRow(int row) const
{
    return row >= 0 && row < m_g.visibleRows.size() ? m_g.visibleRows.at(row) : nullptr;
}

ReceiptTranDetailObjectPtr ReceiptTranDetailMethods::getSelectedTranDetailObject() const
{
    // The selection is a weak pointer, so it does not keep a dropped object alive. A filter that
    // hides the object gives null without forgetting it, and the same object counts as selected
    // once it is visible again.
    const auto selected = m_g.selected.lock();
    return selected && m_g.visibleRows.contains(selected) ? selected : nullptr;
}

int ReceiptTranDetailMethods::getRowForTranDetailObject(const ReceiptTranDetailObjectPtr& object) const
{
    return object ? int(m_g.visibleRows.indexOf(object)) : -1;
}

bool ReceiptTranDetailMethods::canEditTranDetailObject(const ReceiptTranDetailObjectPtr& object) const
{
    return object && !object->isAggregate() && m_tranMaster && !m_tranMaster->isClosed() && !isUnread();
}

bool ReceiptTranDetailMethods::canDeleteTranDetailObjectAtRow(int row) const
{
    const auto object = getVisibleTranDetailObjectForRow(row);
    return canEditTranDetailObject(object) && !object->existingDoc();
}

// ---- Aggregates

ReceiptTranDetailObjects ReceiptTranDetailMethods::getPreviewTranDetailObjectsArray() const
{
    // Starts from all objects, not the visible rows, so the box selection does not narrow the
    // preview. The item and status filters run after the grouping and therefore judge the item's
    // total over its boxes. A single object needs no grouping.
    if (m_g.objects.isEmpty())
        return {};
    ReceiptTranDetailObjects rows = m_g.objects;
    if (rows.size() > 1) {
        rows = m_g.getGroupedByItemTranDetailObjects(rows, RECEIPT_TRAN_ALL_BOXES);
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->item() < b->item(); });
    }
    return m_g.applyItemAndStatusFilters(rows);
}

ReceiptTranDetailObjects ReceiptTranDetailMethods::getReceiptTranDetailObjectsArray() const
{
    ReceiptTranDetailObjects withDocs;
    for (const auto& o : m_g.objects) {
        // An item that was only scanned has no expected lines and is left out, so the receipt
        // document does not carry it.
        if (o->hasDocItems())
            withDocs.append(o);
    }
    return m_g.getGroupedByItemTranDetailObjects(withDocs, RECEIPT_TRAN_ALL_BOXES);
}

ReceiptTranDetailObjects ReceiptTranDetailMethods::getDifferencesTranDetailObjectsArray() const
{
    if (m_g.objects.isEmpty())
        return {};
    const ReceiptTranDetailObjects all = m_g.objects.size() == 1
        ? m_g.objects
        : m_g.getGroupedByItemTranDetailObjects(m_g.objects, RECEIPT_TRAN_ALL_BOXES);
    ReceiptTranDetailObjects out;
    for (const auto& o : all) {
        // Tested on the total over all boxes: 2 too many in one box and 2 too few in another
        // cancel out, and the item is not listed.
        if (o->diffQty() != 0)
            out.append(o);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->item() < b->item(); });
    return out;
}

QMap<QString, ReceiptTranDetailObjects> ReceiptTranDetailMethods::getGroupedByBoxDifferencesTranDetailObjectsDictionary() const
{
    QMap<QString, ReceiptTranDetailObjects> out;
    // Starting from the item totals keeps this in step with the plain list of differences: an item
    // whose boxes cancel out appears under no box.
    for (const auto& total : getDifferencesTranDetailObjectsArray()) {
        for (const auto& o : perBoxObjects(total)) {
            // The total differs, but a single box may still match. With box A short by 1 and box B
            // exact, only A gets an entry.
            if (o->diffQty() == 0)
                continue;
            // Objects without a box number are collected under one constant key instead of an
            // empty one.
            out[o->box_number.isEmpty() ? RECEIPT_TRAN_BOX_NO_NUM : o->box_number].append(o);
        }
    }
    for (auto& list : out)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->item() < b->item(); });
    return out;
}

ReceiptTranDetailObjects ReceiptTranDetailMethods::perBoxObjects(const ReceiptTranDetailObjectPtr& row)
{
    if (!row)
        return {};
    return row->isAggregate() ? row->sourceObjects : ReceiptTranDetailObjects{row};
}
