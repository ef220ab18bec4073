/*
 * Reads the batches of an item from item_batch: all of them, a single one, or just whether there
 * are any. An empty item or batch number is answered without a query.
 */
#include "records/ItemBatch.h"

#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(ItemBatch, {.table = "item_batch", .primaryKey = {"item", "batch_number"},
                                 .notNull = {"item", "batch_number"}})

QList<std::shared_ptr<ItemBatch>> ItemBatch::fetchBatchesForItem(const QString& item, Error* error)
{
    if (item.isEmpty())
        return {};
    // "expired_date IS NULL" is 0 for a dated batch and 1 for an undated one, so undated batches
    // sort last; batch_number settles equal dates.
    return DatabaseConnection::forCurrentThread().queryAs<ItemBatch>(
        QStringLiteral("SELECT * FROM item_batch WHERE item = ? "
                       "ORDER BY expired_date IS NULL, expired_date, batch_number"),
        {item}, error);
}

std::shared_ptr<ItemBatch> ItemBatch::fetchBatch(const QString& item, const QString& batchNumber, Error* error)
{
    if (item.isEmpty() || batchNumber.isEmpty())
        return nullptr;
    // Item and batch number form the primary key, so at most one row matches.
    const auto rows = DatabaseConnection::forCurrentThread().queryAs<ItemBatch>(
        QStringLiteral("SELECT * FROM item_batch WHERE item = ? AND batch_number = ?"), {item, batchNumber}, error);
    return rows.isEmpty() ? nullptr : rows.first();
}

bool ItemBatch::itemHasBatches(const QString& item, Error* error)
{
    if (item.isEmpty())
        return false;
    // One row is enough to answer, so the search stops at the first match.
    return !DatabaseConnection::forCurrentThread()
                .query(QStringLiteral("SELECT 1 FROM item_batch WHERE item = ? LIMIT 1"), {item}, error)
                .isEmpty();
}
