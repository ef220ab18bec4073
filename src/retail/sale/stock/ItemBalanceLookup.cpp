/*
 * Runs the connection check and the stock query as one blocking call, which the asynchronous
 * variant hands to BackgroundWork unchanged.
 */
#include "retail/sale/stock/ItemBalanceLookup.h"

#include "concurrent/BackgroundWork.h"
#include "records/ItemBalanceInventory.h"
#include "sync/ItemBalanceInventoryOnline.h"
#include "sync/CheckConnection.h"

namespace ItemBalanceLookup {

ItemBalanceLookupResult lookupItemAndBatchNumber(const QString& item, const QString& batchNumber)
{
    ItemBalanceLookupResult result;
    // A failed check returns the untouched result: not online, no records and no error, which
    // tells it apart from a failed query.
    if (!CheckConnection::sharedCheckConnection().isConnectionEnabledForSynchroUrl())
        return result;
    result.records =
        ItemBalanceInventoryOnline::getOnlineItemBalanceInvForItemAndBatchNumberWithError(item, batchNumber, &result.error);
    result.online = !result.error;
    return result;
}

void lookupItemAndBatchNumberAsync(const QString& item, const QString& batchNumber, QObject* context,
                                   std::function<void(BackgroundResult<ItemBalanceLookupResult>)> done)
{
    // The texts are captured by value because the work may outlive the caller's references.
    BackgroundWork::run(context, [item, batchNumber] { return lookupItemAndBatchNumber(item, batchNumber); },
                        std::move(done));
}

} // namespace ItemBalanceLookup
