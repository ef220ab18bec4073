// Scanning, typed quantities, deleting, accept and cancel all: each change is written in one transaction
// before the objects follow it; a failed write leaves memory as it was.

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"

#include "records/Item.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/shared/ReceiptPolicy.h"

#include <QPointer>

namespace {

// Values of lines an operation changes and the line counters it moved, put back when its write fails.
class Undo {
public:
    // Built before the first line is made or changed, because newScannedLine and newDocLine move
    // the counters at once. With a counter at 7, a new line takes 8; undo() puts 7 back, so the
    // next attempt takes 8 again.
    Undo(qint64& scanMax, qint64& docMax)
        : m_scanMax(scanMax)
        , m_docMax(docMax)
        , m_scanBefore(scanMax)
        , m_docBefore(docMax)
    {
    }
    template <class Line>
    void setQty(const std::shared_ptr<Line>& line, qint64 qty)
    {
        // The old value has to be read before the line below overwrites it; undo() has no other
        // source for it.
        m_values.append({line, line->columnValue(QStringLiteral("qty"))});
        line->setQty(qty);
    }
    void undo()
    {
        // Newest first, so a line changed twice ends on its oldest value: 3 to 4 to 5 goes back to
        // 4, then to 3.
        for (auto it = m_values.rbegin(); it != m_values.rend(); ++it)
            it->first->setColumnValue(QStringLiteral("qty"), it->second);
        m_scanMax = m_scanBefore;
        m_docMax = m_docBefore;
    }

private:
    // References to the counters of the ReceiptTranDetailMethods, so undo() writes straight into
    // them; an Undo must not outlive that object.
    qint64& m_scanMax;
    qint64& m_docMax;
    qint64 m_scanBefore;
    qint64 m_docBefore;
    QList<QPair<std::shared_ptr<PersistentRecord>, QVariant>> m_values;
};

} // namespace

// Gives a box only when exactly one is selected. With none or several the result is empty, which
// the callers take as "no particular box".
QString ReceiptTranDetailMethods::boxInForce() const
{
    return m_g.selectedBoxes.size() == 1 ? m_g.selectedBoxes.first()->box_number() : QString();
}

bool ReceiptTranDetailMethods::shouldMergeScanQty() const
{
    const auto policy = receiptPolicy();
    return policy && policy->shouldMergeQty();
}

// Makes the line in memory only: the caller has to save it and let updateModelsAndDeleteModels
// place it in an object. `m_tranMaster` is dereferenced unchecked, so a receipt must be loaded.
std::shared_ptr<ReceiptTranDetail2> ReceiptTranDetailMethods::newScannedLine(const QString& box, const QString& item,
                                                                              qint64 qty,
                                                                              const ReceiptTranDetailObjectPtr& object)
{
    auto line = ReceiptTranDetail2::initWithDefaultValues();
    line->setMap(m_tranMaster->map());
    line->setPda(m_tranMaster->pda());
    // The counter moves even if the line is never written, which is why callers hold an Undo from
    // before this call.
    line->setLine(++m_scanMaxLine);
    line->setItem(item);
    line->setQty(qty);
    QString number;
    if (box == RECEIPT_TRAN_UNDEFINED_BOX_NUM && object) {
        // The scan stays with the undefined box it belongs to: the box its expected lines name.
        for (const auto& d : object->getDocItems()) {
            if (!d->box_number().isEmpty()) {
                number = d->box_number();
                break;
            }
        }
    } else if (!isReceiptPseudoBoxNumber(box)) {
        // A pseudo box number is never stored; such a line is left without a box.
        number = box;
    }
    line->setBox_number(number.isEmpty() ? QString() : number);
    return line;
}

// Expected-line counterpart of newScannedLine with its own counter. It takes no object, so a
// pseudo box always leaves the line without a box number.
std::shared_ptr<ReceiptTranDetail> ReceiptTranDetailMethods::newDocLine(const QString& box, const QString& item,
                                                                        qint64 qty)
{
    auto line = ReceiptTranDetail::initWithDefaultValues();
    line->setMap(m_tranMaster->map());
    line->setPda(m_tranMaster->pda());
    line->setLine(++m_docMaxLine);
    line->setItem(item);
    line->setQty(qty);
    line->setBox_number(box.isEmpty() || isReceiptPseudoBoxNumber(box) ? QString() : box);
    return line;
}

// An existing first line is returned as it is and `defQty` is ignored. Only a missing object or
// one without scans yields a new, unsaved line, and that moves `m_scanMaxLine`.
std::shared_ptr<ReceiptTranDetail2> ReceiptTranDetailMethods::getScannedItemFromTranDetailObject(
    const ReceiptTranDetailObjectPtr& object, const QString& box, const QString& item, qint64 defQty)
{
    if (object && !object->getScannedItems().isEmpty())
        return object->getScannedItems().first();
    return newScannedLine(box, item, defQty, object);
}

std::shared_ptr<ReceiptTranDetail> ReceiptTranDetailMethods::getDocItemFromTranDetailObject(
    const ReceiptTranDetailObjectPtr& object, const QString& box, const QString& item, qint64 defQty)
{
    if (object && !object->getDocItems().isEmpty())
        return object->getDocItems().first();
    return newDocLine(box, item, defQty);
}

// Each item is written in its own transaction. A failed one is undone and the loop goes on, so
// false can also mean that some of the items were written.
bool ReceiptTranDetailMethods::addItemModels(const QList<std::shared_ptr<Item>>& items)
{
    if (items.isEmpty() || !m_tranMaster || m_tranMaster->isClosed() || isUnread())
        return false;
    // Merging applies to a single item only: a new line starts at 0, an existing one is left
    // alone, and the number pad asks for the quantity. Otherwise a new line starts at 1 and an
    // existing one grows by one, say from 4 to 5.
    const bool merge = items.size() == 1 && shouldMergeScanQty();
    const qint64 defQty = merge ? 0 : 1;
    const QString box = boxInForce();
    // Without source documents nothing else states what is expected, so the expected line is kept
    // in step with each scan.
    const bool freeReceipt = !m_tranMaster->isFromDocs();
    QHash<QString, std::shared_ptr<Item>> records;
    bool allWritten = true;
    for (const auto& item : items) {
        if (!item || item->code().isEmpty())
            continue;
        const QString code = item->code();
        // Handed to updateModelsAndDeleteModels, so that an object created by the scan gets this
        // item record instead of looking it up.
        records.insert(code, item);
        auto object = m_g.objectForBoxAndItem(box, code);
        if (object)
            object->setItemModel(item);
        // With no box in force a new line joins the box of the item it was found in.
        const QString lineBox = box.isEmpty() && object ? object->box_number : box;
        // One per item: a failure takes back this item's changes and keeps those of items already
        // written.
        Undo undo(m_scanMaxLine, m_docMaxLine);
        RecordList toSave;
        const bool newScan = !object || object->getScannedItems().isEmpty();
        const auto scan = getScannedItemFromTranDetailObject(object, lineBox, code, defQty);
        // A new line already carries `defQty`; adding one here as well would count the first scan
        // as 2.
        if (newScan) {
            toSave << scan;
        } else if (!merge) {
            undo.setQty(scan, scan->qty().value_or(0) + 1);
            toSave << scan;
        }
        if (freeReceipt) {
            const bool newDoc = !object || object->getDocItems().isEmpty();
            const auto doc = getDocItemFromTranDetailObject(object, lineBox, code, defQty);
            if (newDoc) {
                toSave << doc;
            } else if (!merge) {
                undo.setQty(doc, doc->qty().value_or(0) + 1);
                toSave << doc;
            }
        }
        bool written = true;
        // Empty when merging into lines that exist: nothing is written until a quantity is typed,
        // and the item counts as written.
        if (!toSave.isEmpty()) {
            written = updateModelsAndDeleteModels(toSave, {}, object, records);
            if (!written)
                undo.undo();
        }
        // The write has just created the object of a first scan. It is looked up by the box stored
        // in the line, since `box` is empty when none or several boxes are selected.
        if (written && !object)
            object = m_g.objectForBoxAndItem(m_g.groupingBoxFor(scan->box_number()), code);
        if (merge && object && written) {
            // Queued, so that the item view has redrawn before the pad opens.
            QPointer<ReceiptTranDetailMethods> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, object] {
                    // Runs from the event loop after addItemModels has returned. `self` is null if
                    // this object is gone by then; the captured pointer keeps the row's object
                    // alive.
                    if (self)
                        self->presentNumPadForTranDetailObject(object, nullptr, RECEIPT_SCAN_QTY);
                },
                Qt::QueuedConnection);
        }
        allWritten = allWritten && written;
    }
    return allWritten;
}

bool ReceiptTranDetailMethods::hasItemInBoxInForce(const QString& itemCode) const
{
    return !itemCode.isEmpty() && !m_g.getTranDetailObjectsForBoxAndItem(boxInForce(), itemCode).isEmpty();
}

// Empties the caller's list, so the copy has to be taken before the clear; only the returned list
// holds the items afterwards.
QList<std::shared_ptr<Item>> ReceiptTranDetailMethods::getSortedItemModelsFrom(QList<std::shared_ptr<Item>>& items)
{
    const QList<std::shared_ptr<Item>> given = items;
    items.clear();
    return boxItemsFirst(
        given, [this](const std::shared_ptr<Item>& item) { return item && hasItemInBoxInForce(item->code()); },
        [](const std::shared_ptr<Item>& item) { item->applyIsSelectedInList(true); });
}

bool ReceiptTranDetailMethods::presentNumPadForTranDetailObject(const ReceiptTranDetailObjectPtr& object,
                                                                 QObject* fromView, const QString& column)
{
    if (!canEditTranDetailObject(object))
        return false;
    bool presented = false;
    m_delegates.forEachDelegate([&](ReceiptTranDetailMethodsDelegate* d) {
        // The walk over the listeners is not cut short, so this flag keeps the later ones from
        // being asked once one has opened the pad.
        if (!presented)
            presented = d->receiptTranDetailMethodsPresentNumPadForTranDetailObject(this, object, fromView, column);
    });
    return presented;
}

// `value` becomes the total of the row, not an addition. The first line takes all of it and the
// others are deleted or emptied: scans of 2, 3 and 1 with 10 typed leave one line of 10.
bool ReceiptTranDetailMethods::applyValueToColumnsForTranDetailObject(qint64 value, const QStringList& columns,
                                                                       const ReceiptTranDetailObjectPtr& object)
{
    if (!canEditTranDetailObject(object) || columns.isEmpty())
        return false;
    Undo undo(m_scanMaxLine, m_docMaxLine);
    RecordList toSave;
    RecordList toDelete;
    if (columns.contains(RECEIPT_SCAN_QTY)) {
        const auto lines = object->getScannedItems();
        // Makes a line when the row has none, so a quantity can be typed for an item never
        // scanned; the loop below then has nothing to do.
        const auto first = getScannedItemFromTranDetailObject(object, object->box_number, object->item());
        undo.setQty(first, value);
        toSave << first;
        for (int i = 1; i < lines.size(); ++i)
            toDelete << lines.at(i);
    }
    if (columns.contains(RECEIPT_DOC_QTY)) {
        const auto lines = object->getDocItems();
        // One line from a source document is enough to keep all the expected lines. Lines of 4 and
        // 6 with 8 typed become 8 and 0.
        const bool fromDocument = object->existingDoc();
        const auto first = getDocItemFromTranDetailObject(object, object->box_number, object->item());
        undo.setQty(first, value);
        toSave << first;
        for (int i = 1; i < lines.size(); ++i) {
            // A source document's line stays, emptied; a typed one goes.
            if (fromDocument) {
                undo.setQty(lines.at(i), 0);
                toSave << lines.at(i);
            } else {
                toDelete << lines.at(i);
            }
        }
    }
    if (!updateModelsAndDeleteModels(toSave, toDelete, object, {})) {
        undo.undo();
        return false;
    }
    return true;
}

// Refused as soon as one expected line came from a source document. Otherwise expected and scanned
// lines go together in one transaction.
bool ReceiptTranDetailMethods::removeTranDetailObject(const ReceiptTranDetailObjectPtr& object)
{
    if (!canEditTranDetailObject(object) || object->existingDoc())
        return false;
    RecordList lines;
    for (const auto& l : object->getDocItems())
        lines << l;
    for (const auto& l : object->getScannedItems())
        lines << l;
    // With no lines there is nothing to delete from the database, so only the grouping and the
    // view are updated.
    if (lines.isEmpty()) {
        m_g.dropEmptyObject(object);
        refreshVisibleDetailObjects(true, false);
        return true;
    }
    return updateModelsAndDeleteModels({}, lines, object, {});
}

// Covers the visible rows in a single transaction, so they change together or not at all.
// Accepting sets the scanned total to the expected one: 5 expected with scans of 2 and 1 leaves
// one scan of 5. Cancelling deletes the scans.
bool ReceiptTranDetailMethods::acceptAll(bool accept)
{
    if (!m_tranMaster || m_tranMaster->isClosed() || isUnread())
        return false;
    // A row summing boxes stands for the objects of each box.
    ReceiptTranDetailObjects rows;
    for (const auto& row : m_g.visibleRows) {
        for (const auto& o : perBoxObjects(row)) {
            // An object reached through two rows is taken once; a second pass could make a second
            // new line for it.
            if (!rows.contains(o))
                rows.append(o);
        }
    }
    Undo undo(m_scanMaxLine, m_docMaxLine);
    RecordList toSave;
    RecordList toDelete;
    for (const auto& o : rows) {
        const auto lines = o->getScannedItems();
        const qint64 docQty = o->docQty();
        // Accepting a row with nothing expected takes the other branch, so 3 scanned against 0
        // expected are deleted.
        if (accept && docQty > 0) {
            const auto first = getScannedItemFromTranDetailObject(o, o->box_number, o->item());
            // A new line must be saved whatever quantity it starts with; an existing one only if
            // its quantity differs.
            if (lines.isEmpty() || first->qty().value_or(0) != docQty) {
                undo.setQty(first, docQty);
                toSave << first;
            }
            for (int i = 1; i < lines.size(); ++i)
                toDelete << lines.at(i);
        } else {
            for (const auto& l : lines)
                toDelete << l;
        }
    }
    if (toSave.isEmpty() && toDelete.isEmpty()) {
        undo.undo();
        return true;
    }
    if (!updateModelsAndDeleteModels(toSave, toDelete, nullptr, {})) {
        undo.undo();
        return false;
    }
    return true;
}

// Writes to the database first and touches the grouping only after success. Quantities were
// already set on the lines by the caller, so on false the caller must run its Undo.
bool ReceiptTranDetailMethods::updateModelsAndDeleteModels(const RecordList& toSave, const RecordList& toDelete,
                                                          const ReceiptTranDetailObjectPtr& object,
                                                          const QHash<QString, std::shared_ptr<Item>>& items)
{
    Error error;
    if (!PersistentRecord::saveAndDeleteModelsArrays(toSave, toDelete, &error)) {
        reportError(error);
        return false;
    }
    bool recompute = m_g.selectedBoxes.size() > 1; // rows summing boxes hold copies of the line lists
    const auto placed = m_g.addReceiptTranDetailModels(toSave);
    if (!placed.added.isEmpty()) {
        QHash<QString, std::shared_ptr<Item>> records = items;
        if (records.isEmpty() && object && object->hasItemModel())
            records.insert(object->item(), object->itemModel());
        // With no record at hand the new objects fetch theirs on first use. Otherwise a code
        // missing from `records` gets a default item.
        if (!records.isEmpty()) {
            for (const auto& o : placed.added) {
                const auto item = records.value(o->item());
                o->setItemModel(item ? item : Item::initWithDefaultValuesForCode(o->item()));
            }
        }
        recompute = true;
        m_g.selected = placed.added.last();
    } else if (!placed.updated.isEmpty()) {
        m_g.selected = placed.updated.last();
    }
    const auto removed = m_g.removeReceiptTranDetailModels(toDelete, object);
    if (!removed.deleted.isEmpty())
        recompute = true;
    if (!placed.modifiedBoxes.isEmpty() || !removed.modifiedBoxes.isEmpty()) {
        // The first box to appear is selected when none was, before the rows are rebuilt from the
        // selection.
        if (m_g.selectedBoxes.isEmpty() && !m_g.boxes.isEmpty())
            m_g.selectedBoxes = {m_g.boxes.first()};
        recompute = true;
        refreshBoxView();
    }
    // A scan of a new item into the box on screen needs no regrouping: the object joins the rows in place.
    const bool boxesChanged = !placed.modifiedBoxes.isEmpty() || !removed.modifiedBoxes.isEmpty();
    // The insertion is tried last because it changes the rows; if it returns false, the full
    // regrouping below still runs.
    if (recompute && !boxesChanged && removed.deleted.isEmpty() && !placed.added.isEmpty()
        && m_g.insertIntoSelectedBoxesRows(placed.added))
        recompute = false;
    if (recompute)
        refreshVisibleDetailObjects(true, false);
    else
        refreshView();
    return true;
}
