/*
 * Sorts receipt lines into one object per box and item, and derives from these objects the box
 * list and the rows to show. The objects live in one list and three indexes, which makeObject and
 * dropObject change together. The stored boxes and the grouping flag have to be set before lines
 * are added, because they decide the box each line falls under. Rows pass through two stages:
 * selectedBoxesRows follows the box selection, merged by item when several boxes are selected, and
 * visibleRows is what the item and status filters leave of it.
 */
#include "retail/goodsreceipt/ReceiptTranGrouping.h"

#include "records/Item.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"

#include <algorithm>

namespace {

QString lineText(const std::shared_ptr<PersistentRecord>& line, const QString& column)
{
    return line->columnValue(column).toString();
}

// Looks at the sign of diffQty(): a difference of -3 passes statuses 2 and 4 and fails 1 and 3.
// Status 0 and unknown numbers let the row through.
bool passesStatus(const ReceiptTranDetailObject& o, uint status)
{
    const qint64 diff = o.diffQty();
    switch (status) {
    case 1: return diff == 0;
    case 2: return diff != 0;
    case 3: return diff > 0;
    case 4: return diff < 0;
    default: return true;
    }
}

} // namespace

void ReceiptTranGrouping::setStoredBoxes(const ReceiptTranBoxes& stored)
{
    storedBoxes = stored;
    // Numbers of an earlier load must not count as stored any longer. The list in boxes is left
    // alone here; checkForCustomBoxes takes the stored boxes over only while boxes is empty.
    m_storedNumbers.clear();
    for (const auto& b : stored)
        m_storedNumbers.insert(b->box_number());
}

QString ReceiptTranGrouping::groupingBoxFor(const QString& lineBox) const
{
    // Without grouping by box, lines share one box key, which gives a single object per item
    // whatever box the lines name.
    if (!shouldBeGroupedByBox || lineBox.isEmpty())
        return RECEIPT_TRAN_BOX_NO_NUM;
    // With A and B stored, a line in box C goes under the undefined pseudo box instead of opening
    // a box of its own.
    return m_storedNumbers.contains(lineBox) ? lineBox : RECEIPT_TRAN_UNDEFINED_BOX_NUM;
}

ReceiptTranDetailObjectPtr ReceiptTranGrouping::makeObject(const QString& box, const QString& item)
{
    // The caller looks for an existing object first: a second one for the same box and item would
    // replace the entry in m_byBoxItem while both stayed in the other lists.
    auto o = std::make_shared<ReceiptTranDetailObject>();
    o->box_number = box;
    o->setItem(item);
    o->isDocQtyEditable = docQtyEditable;
    objects.append(o);
    m_byBoxItem.insert(key(box, item), o);
    m_byItem[item].append(o);
    m_byBox[box].append(o);
    return o;
}

void ReceiptTranGrouping::dropObject(const ReceiptTranDetailObjectPtr& object)
{
    // The index entries are found through the object's own box number and item, so these must not
    // change after makeObject. An emptied list stays in m_byItem and m_byBox under its key, so
    // test the list, not the presence of the key.
    objects.removeOne(object);
    m_byBoxItem.remove(key(object->box_number, object->item()));
    m_byItem[object->item()].removeOne(object);
    m_byBox[object->box_number].removeOne(object);
}

bool ReceiptTranGrouping::isVisible(const ReceiptTranDetailObjectPtr& object) const
{
    return object && visibleRows.contains(object);
}

ReceiptTranGrouping::Placement ReceiptTranGrouping::addReceiptTranDetailModels(const RecordList& lines)
{
    Placement p;
    for (const auto& line : lines) {
        if (!line)
            continue;
        const QString item = lineText(line, QStringLiteral("item"));
        const QString box = groupingBoxFor(lineText(line, QStringLiteral("box_number")));
        auto object = objectForBoxAndItem(box, item);
        if (!object) {
            object = makeObject(box, item);
            p.added.append(object);
        } else if (!p.added.contains(object)) {
            ReceiptTranDetailObjectPtr reported = object;
            // With several boxes selected the visible rows are aggregates, and the object itself
            // is not among them. The first visible row of the same item is then reported in its
            // place, or nothing if no row shows the item.
            if (!visibleRows.isEmpty() && !isVisible(object)) {
                reported.reset();
                for (const auto& v : visibleRows) {
                    if (v->item() == item) {
                        reported = v;
                        break;
                    }
                }
            }
            if (reported && !p.updated.contains(reported))
                p.updated.append(reported);
        }
        object->addTranDetailModel(line);
    }
    // A pseudo box comes into use only through a new object, so lines that went into existing
    // objects need no check.
    if (!p.added.isEmpty())
        p.modifiedBoxes = checkForCustomBoxes();
    return p;
}

ReceiptTranGrouping::Removal ReceiptTranGrouping::removeReceiptTranDetailModels(const RecordList& lines,
                                                                                const ReceiptTranDetailObjectPtr& from)
{
    Removal r;
    // An aggregate is not in objects, so the loop below would not reach it; its lines are taken
    // out here.
    if (from && !objects.contains(from)) {
        from->removeTranDetailModels(lines);
        if (!from->hasLines() && isVisible(from))
            r.deleted.append(from);
    }
    bool dropped = false;
    for (const auto& line : lines) {
        if (!line)
            continue;
        // Every object of the item: the line is in exactly one of them.
        for (const auto& object : getTranDetailObjectsForBoxAndItem(QString(), lineText(line, QStringLiteral("item")))) {
            // The loop runs over a returned copy of the index list, so dropObject can shorten
            // m_byItem meanwhile.
            object->removeTranDetailModel(line);
            if (!object->hasLines()) {
                // Dropping does not touch visibleRows; the caller learns from this list which
                // shown rows are gone.
                if (isVisible(object))
                    r.deleted.append(object);
                dropObject(object);
                dropped = true;
            }
        }
    }
    if (dropped)
        r.modifiedBoxes = checkForCustomBoxes();
    return r;
}

ReceiptTranDetailObjects ReceiptTranGrouping::getTranDetailObjectsForBoxAndItem(const QString& box,
                                                                               const QString& item) const
{
    if (objects.isEmpty() || item.isEmpty())
        return {};
    if (!box.isEmpty() && box != RECEIPT_TRAN_ALL_BOXES) {
        // The separator inside key() keeps box 1 with item 23 apart from box 12 with item 3.
        const auto o = m_byBoxItem.value(key(box, item));
        return o ? ReceiptTranDetailObjects{o} : ReceiptTranDetailObjects{};
    }
    return m_byItem.value(item);
}

ReceiptTranDetailObjectPtr ReceiptTranGrouping::objectForBoxAndItem(const QString& box, const QString& item) const
{
    // Without a box, this is the oldest remaining object of the item, since the index keeps the
    // order of creation.
    const auto list = getTranDetailObjectsForBoxAndItem(box, item);
    return list.isEmpty() ? nullptr : list.first();
}

ReceiptTranBoxes ReceiptTranGrouping::checkForCustomBoxes()
{
    if (!shouldBeGroupedByBox || objects.isEmpty())
        return {};
    ReceiptTranBoxes modified;
    // The first run adopts the stored boxes and reports each of them as modified.
    if (boxes.isEmpty() && !storedBoxes.isEmpty()) {
        boxes = storedBoxes;
        modified += storedBoxes;
    }
    auto indexOf = [&](const QString& number) {
        for (int i = 0; i < boxes.size(); ++i) {
            // Pseudo boxes are told by their missing map. Without this test a stored box of the
            // same number could be taken for one and removed.
            if (boxes.at(i)->box_number() == number && !boxes.at(i)->map())
                return i;
        }
        return -1;
    };
    QStringList toAdd;
    ReceiptTranBoxes toRemove;
    // Additions are prepended in this order, so when both are new the box for lines without a
    // number ends up first, then the undefined one, then the stored boxes.
    for (const QString& number : {RECEIPT_TRAN_UNDEFINED_BOX_NUM, RECEIPT_TRAN_BOX_NO_NUM}) {
        const bool used = !m_byBox.value(number).isEmpty();
        const int at = indexOf(number);
        if (used && at < 0)
            toAdd << number;
        else if (!used && at >= 0)
            toRemove << boxes.at(at);
    }
    if (toAdd.isEmpty() && toRemove.isEmpty())
        return modified;
    for (const auto& b : toRemove) {
        boxes.removeOne(b);
        modified << b;
    }
    for (const QString& number : toAdd) {
        auto b = ReceiptTranBox::create();
        b->setBox_number(number);
        boxes.prepend(b);
        modified << b;
    }
    // The text is the current one, so check has to be false or nothing would be recomputed.
    applyBoxFilter(boxFilter, false);
    // The selection may hold a box that was just removed. visibleRows keeps its old content until
    // refreshVisibleRows runs.
    selectedBoxes.clear();
    selectedBoxesRows.clear();
    return modified;
}

bool ReceiptTranGrouping::applyBoxFilter(const QString& text, bool check)
{
    const bool changed = !sameText(text, boxFilter);
    boxFilter = text;
    if (check && !changed)
        return false;
    if (text.isEmpty()) {
        visibleBoxes = boxes;
        return true;
    }
    visibleBoxes.clear();
    for (const auto& b : boxes) {
        // Pseudo boxes show only while the filter text is empty.
        if (!b->map())
            continue;
        // The number must begin with the text, while the notes need only contain it: 12 finds box
        // 1234, but box 5123 only through its notes.
        if (b->box_number().startsWith(text, Qt::CaseInsensitive) || b->box_notes().contains(text, Qt::CaseInsensitive)
            || b->box_notes_receipt().contains(text, Qt::CaseInsensitive))
            visibleBoxes.append(b);
    }
    return true;
}

void ReceiptTranGrouping::refreshVisibleRows(bool itemsOnly)
{
    // With grouping on, no selected box means no rows; with grouping off, it means every object.
    if (objects.isEmpty() || (shouldBeGroupedByBox && selectedBoxes.isEmpty())) {
        visibleRows.clear();
        selectedBoxesRows.clear();
        return;
    }
    // When only the item or status filter changed, the kept rows still hold, and reusing them
    // keeps the same aggregate objects alive.
    if (!itemsOnly) {
        QStringList numbers;
        for (const auto& b : selectedBoxes)
            numbers << b->box_number();
        ReceiptTranDetailObjects rows;
        if (numbers.isEmpty()) {
            rows = objects;
        } else {
            for (const QString& n : numbers)
                rows += m_byBox.value(n);
        }
        // Boxes A and B that both hold item X give one row for X, with "A,B" as its box number.
        if (numbers.size() > 1)
            rows = getGroupedByItemTranDetailObjects(rows, numbers.join(QLatin1Char(',')));
        // insertIntoSelectedBoxesRows searches by this order, so both must compare in the same
        // way.
        if (rows.size() > 1)
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->item() < b->item(); });
        // Aggregates are made anew on each pass, so a selected one is not found in the new rows.
        // It can still be locked here because selectedBoxesRows holds the old rows until it is
        // assigned below.
        const auto current = selected.lock();
        if (current && !rows.contains(current)) {
            ReceiptTranDetailObjectPtr match;
            int count = 0;
            for (const auto& r : rows) {
                if (r->item() == current->item()) {
                    match = r;
                    ++count;
                }
            }
            // The selection moves only to an unambiguous row; with no match or several it stays on
            // the old object.
            if (count == 1)
                selected = match;
        }
        selectedBoxesRows = rows;
    }
    visibleRows = applyItemAndStatusFilters(selectedBoxesRows);
}

bool ReceiptTranGrouping::insertIntoSelectedBoxesRows(const ReceiptTranDetailObjects& added)
{
    if (selectedBoxes.size() > 1 || (shouldBeGroupedByBox && selectedBoxes.isEmpty()) || selectedBoxesRows.isEmpty())
        return false;
    const QString box = selectedBoxes.isEmpty() ? QString() : selectedBoxes.first()->box_number();
    visibleRows.clear(); // shares the kept rows: inserting would copy them
    for (const auto& o : added) {
        if (!box.isEmpty() && o->box_number != box)
            continue;
        // Items compare as text, and a new row goes behind equal ones, as in the stable sort: 20
        // put into 10, 20, 30 lands at index 2.
        const auto at = std::upper_bound(selectedBoxesRows.begin(), selectedBoxesRows.end(), o,
                                         [](const auto& a, const auto& b) { return a->item() < b->item(); });
        selectedBoxesRows.insert(at, o);
    }
    visibleRows = applyItemAndStatusFilters(selectedBoxesRows);
    return true;
}

ReceiptTranDetailObjects ReceiptTranGrouping::applyItemAndStatusFilters(const ReceiptTranDetailObjects& rows) const
{
    if (itemFilter.isEmpty() && statusFilter == 0)
        return rows;
    ReceiptTranDetailObjects out;
    for (const auto& r : rows) {
        // The filter text is compared as plain text, never as a pattern.
        if (!itemFilter.isEmpty() && !r->item().startsWith(itemFilter, Qt::CaseInsensitive)
            && !r->itemModel()->descr().contains(itemFilter, Qt::CaseInsensitive))
            continue;
        if (!passesStatus(*r, statusFilter))
            continue;
        out.append(r);
    }
    return out;
}

ReceiptTranDetailObjects ReceiptTranGrouping::getGroupedByItemTranDetailObjects(const ReceiptTranDetailObjects& list,
                                                                               const QString& boxText) const
{
    if (list.isEmpty() || boxText.isEmpty())
        return {};
    QHash<QString, ReceiptTranDetailObjectPtr> byItem;
    ReceiptTranDetailObjects out;
    for (const auto& o : list) {
        // Aggregates come out in the order in which their items first appear.
        auto aggregate = byItem.value(o->item());
        if (!aggregate) {
            // Made directly and not through makeObject, so that aggregates stay out of objects and
            // its indexes.
            aggregate = std::make_shared<ReceiptTranDetailObject>();
            aggregate->box_number = boxText;
            aggregate->setItem(o->item());
            aggregate->isDocQtyEditable = docQtyEditable;
            // Copying an item record that already exists spares the aggregate from making one, and
            // gives it a record of its own.
            if (o->hasItemModel())
                aggregate->setItemModel(std::make_shared<Item>(*o->itemModel()));
            byItem.insert(o->item(), aggregate);
            out.append(aggregate);
        }
        // The lines themselves are handed on, not summed quantities, so single lines can later be
        // taken out of the aggregate again.
        for (const auto& l : o->getDocItems())
            aggregate->addTranDetailModel(l);
        for (const auto& l : o->getScannedItems())
            aggregate->addTranDetailModel(l);
        // An aggregate of aggregates stands for the per-box objects behind them.
        if (o->isAggregate())
            aggregate->sourceObjects += o->sourceObjects;
        else
            aggregate->sourceObjects.append(o);
    }
    return out;
}
