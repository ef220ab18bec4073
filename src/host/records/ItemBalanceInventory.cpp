/*
 * Reads stock per store, item and batch from item_balance_inventory and turns quantities into
 * text. An empty batch number means every batch, so both queries have a form with and without the
 * batch condition. Rows are read from the table on each call.
 */
#include "records/ItemBalanceInventory.h"

#include "db/DatabaseConnection.h"

#include <QLocale>

TAMEIO_DEFINE_RECORD(ItemBalanceInventory, {.table = "item_balance_inventory",
                                            .primaryKey = {"store", "item", "batch_number"},
                                            .notNull = {"store", "item", "batch_number"}})

QList<std::shared_ptr<ItemBalanceInventory>> ItemBalanceInventory::fetchForItemAndBatchNumber(
    const QString& item, const QString& batchNumber, Error* error)
{
    // Without an item no query runs and the error stays untouched.
    if (item.isEmpty())
        return {};
    auto& db = DatabaseConnection::forCurrentThread();
    if (batchNumber.isEmpty())
        return db.queryAs<ItemBalanceInventory>(
            QStringLiteral("SELECT * FROM item_balance_inventory WHERE item = ? ORDER BY store, batch_number"), {item},
            error);
    return db.queryAs<ItemBalanceInventory>(
        QStringLiteral("SELECT * FROM item_balance_inventory WHERE item = ? AND batch_number = ? ORDER BY store"),
        {item, batchNumber}, error);
}

double ItemBalanceInventory::stockForStoreItemAndBatchNumber(const QString& store, const QString& item,
                                                             const QString& batchNumber, Error* error)
{
    if (store.isEmpty() || item.isEmpty())
        return 0;
    auto& db = DatabaseConnection::forCurrentThread();
    // TOTAL gives 0.0 when no row matches, where SUM would give NULL. Stocks of 2 and 1.5 in two
    // batches give 3.5.
    const QString sql = batchNumber.isEmpty()
                            ? QStringLiteral("SELECT TOTAL(stock) AS s FROM item_balance_inventory "
                                             "WHERE store = ? AND item = ?")
                            : QStringLiteral("SELECT TOTAL(stock) AS s FROM item_balance_inventory "
                                             "WHERE store = ? AND item = ? AND batch_number = ?");
    QVariantList binds{store, item};
    // The binds must match the placeholders of the chosen text: two without a batch, three with
    // one.
    if (!batchNumber.isEmpty())
        binds << batchNumber;
    const auto rows = db.query(sql, binds, error);
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("s")).toDouble();
}

QString ItemBalanceInventory::quantityText(double quantity)
{
    // Minus zero also equals 0, so it prints without a sign.
    if (quantity == 0)
        return QStringLiteral("0");
    // The shortest form gives just the digits needed to read the same double back, so 0.1 stays
    // "0.1".
    return QString::number(quantity, 'f', QLocale::FloatingPointShortest);
}
