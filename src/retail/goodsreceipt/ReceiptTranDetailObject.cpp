/*
 * Keeps the expected and scanned lines of one item in two lists and works out the quantities from
 * them on each call, so no total can go stale. Lines arrive as base records and are sorted into a
 * list by their record class. Adding and removing change memory only; writing the records is left
 * to the caller.
 */
#include "retail/goodsreceipt/ReceiptTranDetailObject.h"

#include "records/Item.h"

void ReceiptTranDetailObject::setItem(const QString& item)
{
    m_item = item;
    m_itemModel.reset();
}

std::shared_ptr<Item> ReceiptTranDetailObject::itemModel()
{
    if (!m_itemModel) {
        m_itemModel = Item::fetchItemWithCode(m_item);
        if (!m_itemModel)
            m_itemModel = Item::initWithDefaultValuesForCode(m_item);
    }
    return m_itemModel;
}

// A line without a quantity counts as 0: 4, unset and 6 give 10.
qint64 ReceiptTranDetailObject::docQty() const
{
    qint64 sum = 0;
    for (const auto& l : m_docItems)
        sum += l->qty().value_or(0);
    return sum;
}

qint64 ReceiptTranDetailObject::scanQty() const
{
    qint64 sum = 0;
    for (const auto& l : m_scanItems)
        sum += l->qty().value_or(0);
    return sum;
}

bool ReceiptTranDetailObject::existingDoc() const
{
    for (const auto& l : m_docItems) {
        if (l->doc_map().has_value())
            return true;
    }
    return false;
}

void ReceiptTranDetailObject::addTranDetailModel(const std::shared_ptr<PersistentRecord>& line)
{
    if (!line)
        return;
    // The cast below is unchecked, so this comparison is what makes it valid. Records of other
    // classes are ignored.
    if (&line->recordClass() == &ReceiptTranDetail::staticRecordClass()) {
        auto l = std::static_pointer_cast<ReceiptTranDetail>(line);
        if (!m_docItems.contains(l))
            m_docItems.append(l);
    } else if (&line->recordClass() == &ReceiptTranDetail2::staticRecordClass()) {
        auto l = std::static_pointer_cast<ReceiptTranDetail2>(line);
        if (!m_scanItems.contains(l))
            m_scanItems.append(l);
    }
}

void ReceiptTranDetailObject::addTranDetailModels(const RecordList& lines)
{
    for (const auto& l : lines)
        addTranDetailModel(l);
}

void ReceiptTranDetailObject::removeTranDetailModel(const std::shared_ptr<PersistentRecord>& line)
{
    // Compares pointers: an equal copy of the record is not removed.
    m_docItems.removeIf([&](const auto& l) { return l == line; });
    m_scanItems.removeIf([&](const auto& l) { return l == line; });
}

void ReceiptTranDetailObject::removeTranDetailModels(const RecordList& lines)
{
    for (const auto& l : lines)
        removeTranDetailModel(l);
}
