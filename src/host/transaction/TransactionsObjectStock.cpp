// Batches and local stock of a document's lines.
#include "transaction/TransactionsObject.h"

#include "core/GlobalFormatters.h"
#include "core/Globals.h"
#include "records/ItemBalanceInventory.h"
#include "records/ItemBatch.h"
#include "records/Pt.h"

// Asks about the item, not about the batch number on the line, so a line with no batch yet can
// still return true. A null line gives false.
bool TransactionsObject::isItemBatchNumberActiveForPtModel(const std::shared_ptr<Pt>& pt) const
{
    return pt && ItemBatch::itemHasBatches(pt->item());
}

std::shared_ptr<ItemBatch> TransactionsObject::itemBachNumberModelForPt(const std::shared_ptr<Pt>& pt) const
{
    return pt ? ItemBatch::fetchBatch(pt->item(), pt->batch_number()) : nullptr;
}

// The key is present in the result whatever happens. Its text stays empty for a null line, a line
// without a batch number, an unknown batch or a batch without a valid date.
QVariantMap TransactionsObject::tranItemValueObjectForPt(const std::shared_ptr<Pt>& pt) const
{
    QVariantMap values;
    QString expired;
    if (pt && !pt->batch_number().isEmpty()) {
        const auto batch = itemBachNumberModelForPt(pt);
        if (batch && batch->expired_date().isValid())
            expired = GlobalFormatters::displayDateFormatter().stringFromDate(batch->expired_date());
    }
    values.insert(QStringLiteral("itemBatchExpiredDate"), expired);
    return values;
}

// Stock is looked up in the store from Globals, not in the document's store. The line's batch
// number is not passed on, so two lines of one item with different batches get the same figure.
double TransactionsObject::getItemStockForPt(const std::shared_ptr<Pt>& pt) const
{
    if (!pt)
        return 0;
    return ItemBalanceInventory::stockForStoreItemAndBatchNumber(Globals::sharedSingletonInstance().storeCode(),
                                                                 pt->item(), QString());
}

QList<std::shared_ptr<ItemBalanceInventory>>
TransactionsObject::getItemBalanceInventoryModelsForPtForItemCodeAndBatchNumber(const std::shared_ptr<Pt>& pt,
                                                                               const QString& itemCode,
                                                                               const QString& batchNumber) const
{
    // An item code given by the caller wins; the line's item is used when the code is empty.
    const QString item = itemCode.isEmpty() && pt ? pt->item() : itemCode;
    return ItemBalanceInventory::fetchForItemAndBatchNumber(item, batchNumber);
}
