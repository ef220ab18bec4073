#pragma once

#include "core/Error.h"
#include "records/ItemBalanceInventory.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Pt;

// An item's stock in every store, asked of the back office. The answer's records carry what the back
// office says (`itemBalanceDescr`, `itemBalanceType`, `itemBalanceProcQuantity`,
// `itemBalanceProcBatchQuantity`) and are never saved.
class ItemBalanceInventoryOnline {
public:
    // The back office's stock of the line's item (and batch) in every store, in the order it answers.
    // Rows: 1 store, 2 store text, 3 store type, 4 stock, 5 stock of the batch. Blocks the calling thread
    // for at most "BackOfficeTimeoutSeconds"; an error (unreachable, refused, unreadable) gives no rows.
    static QList<std::shared_ptr<ItemBalanceInventory>> getOnlineItemBalanceInvPerItemForPtModelWithError(
        const std::shared_ptr<Pt>& pt, Error* error = nullptr);
    static QList<std::shared_ptr<ItemBalanceInventory>> getOnlineItemBalanceInvForItemAndBatchNumberWithError(
        const QString& item, const QString& batchNumber, Error* error = nullptr);
    // The statement of that query; empty without an item.
    static QString onlineItemBalanceStatementForItemAndBatchNumber(const QString& item, const QString& batchNumber);
    // The records of the answer's rows; a row without a store is left out.
    static QList<std::shared_ptr<ItemBalanceInventory>> itemBalanceInventoriesFromRows(const QList<QStringList>& rows,
                                                                                       const QString& item,
                                                                                       const QString& batchNumber);
};
