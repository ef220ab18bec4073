#pragma once

#include "db/PersistentRecord.h"

#include <QList>

#include <optional>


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

    // What the back office says of a store, kept only in memory (no columns): the store's text and type
    // ("R" a retail store), the item's stock there and the stock of the line's batch.
    QString itemBalanceDescr() const { return m_itemBalanceDescr; }
    void setItemBalanceDescr(const QString& descr) { m_itemBalanceDescr = descr; }
    QString itemBalanceType() const { return m_itemBalanceType; }
    void setItemBalanceType(const QString& type) { m_itemBalanceType = type; }
    std::optional<double> itemBalanceProcQuantity() const { return m_itemBalanceProcQuantity; }
    void setItemBalanceProcQuantity(std::optional<double> quantity) { m_itemBalanceProcQuantity = quantity; }
    std::optional<double> itemBalanceProcBatchQuantity() const { return m_itemBalanceProcBatchQuantity; }
    void setItemBalanceProcBatchQuantity(std::optional<double> quantity) { m_itemBalanceProcBatchQuantity = quantity; }

    // A quantity as plain decimal text: 2.5 -> "2.5", 3 -> "3", never an exponent or grouping.
    static QString quantityText(double quantity);

private:
    QString m_itemBalanceDescr;
    QString m_itemBalanceType;
    std::optional<double> m_itemBalanceProcQuantity;
    std::optional<double> m_itemBalanceProcBatchQuantity;
};
