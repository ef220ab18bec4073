#include "retail/sale/stock/ItemBalanceLookup.h"

#include "db/DatabaseConnection.h"
#include "records/ItemBalanceInventory.h"
#include "sync/ItemBalanceInventoryOnline.h"
#include "sync/CheckConnection.h"

#include <QPointer>
#include <QThreadPool>

namespace ItemBalanceLookup {

ItemBalanceLookupResult lookupItemAndBatchNumber(const QString& item, const QString& batchNumber)
{
    ItemBalanceLookupResult result;
    if (!CheckConnection::sharedCheckConnection().isConnectionEnabledForSynchroUrl())
        return result;
    result.records =
        ItemBalanceInventoryOnline::getOnlineItemBalanceInvForItemAndBatchNumberWithError(item, batchNumber, &result.error);
    result.online = !result.error;
    return result;
}

void lookupItemAndBatchNumberAsync(const QString& item, const QString& batchNumber, QObject* context,
                                   std::function<void(ItemBalanceLookupResult)> done)
{
    QPointer<QObject> target(context);
    QThreadPool::globalInstance()->start([item, batchNumber, target, done = std::move(done)] {
        ItemBalanceLookupResult result = lookupItemAndBatchNumber(item, batchNumber);
        DatabaseConnection::closeForCurrentThread();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, done, result] {
                if (target)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ItemBalanceLookup
