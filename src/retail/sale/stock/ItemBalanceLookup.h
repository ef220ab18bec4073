#pragma once

#include "concurrent/BackgroundWorkResult.h"
#include "core/Error.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ItemBalanceInventory;

// The back office's stock of an item in every store, asked off the GUI thread: first whether the back
// office answers (the connection check), then the query, each bounded by its own time limit.
struct ItemBalanceLookupResult {
    // The back office answered the query (its rows, possibly none, are the whole truth).
    bool online = false;
    QList<std::shared_ptr<ItemBalanceInventory>> records;
    // Why the query failed when the connection check passed; empty otherwise.
    Error error;
};

namespace ItemBalanceLookup {

// On the calling thread (blocks it for the connection check and the query).
ItemBalanceLookupResult lookupItemAndBatchNumber(const QString& item, const QString& batchNumber);
// On a pool thread; `done` runs on `context`'s thread, and not at all when `context` is gone by then.
void lookupItemAndBatchNumberAsync(const QString& item, const QString& batchNumber, QObject* context,
                                   std::function<void(BackgroundResult<ItemBalanceLookupResult>)> done);

} // namespace ItemBalanceLookup
