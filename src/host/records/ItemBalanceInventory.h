#pragma once

#include "db/PersistentRecord.h"

#include <QList>

// The stock of an item (and batch) in a store, as the back office last sent it.
class ItemBalanceInventory : public PersistentRecord {
    TAMEIO_RECORD(ItemBalanceInventory)
public:
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(item, setItem)
    TAMEIO_TEXT(batch_number, setBatch_number)
    TAMEIO_NUMBER(stock, setStock)
    TAMEIO_INT(type, setType)

    // The rows of an item in every store; with a batch number only that batch's rows. By store.
    static QList<std::shared_ptr<ItemBalanceInventory>> fetchForItemAndBatchNumber(const QString& item,
                                                                                    const QString& batchNumber,
                                                                                    Error* error = nullptr);
    // The item's stock in a store (every batch, or one batch); 0 without rows.
    static double stockForStoreItemAndBatchNumber(const QString& store, const QString& item,
                                                  const QString& batchNumber, Error* error = nullptr);
};
