#pragma once

#include "db/PersistentRecord.h"

#include <QList>

// A batch of an item with its expiry date.
class ItemBatch : public PersistentRecord {
    TAMEIO_RECORD(ItemBatch)
public:
    TAMEIO_TEXT(item, setItem)
    TAMEIO_TEXT(batch_number, setBatch_number)
    TAMEIO_DATE(expired_date, setExpired_date)

    // The item's batches, the soonest expiry first (batches without a date last).
    static QList<std::shared_ptr<ItemBatch>> fetchBatchesForItem(const QString& item, Error* error = nullptr);
    static std::shared_ptr<ItemBatch> fetchBatch(const QString& item, const QString& batchNumber,
                                                 Error* error = nullptr);
    static bool itemHasBatches(const QString& item, Error* error = nullptr);
};
