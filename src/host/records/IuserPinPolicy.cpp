/*
 * Finds a user's PIN policy in a store through the record cache. The key values must follow the
 * order of primaryKey: store, then iuser.
 */
#include "records/IuserPinPolicy.h"

TAMEIO_DEFINE_RECORD(IuserPinPolicy,
                     {.table = "iuser_pin_policy", .primaryKey = {"store", "iuser"}, .notNull = {"store", "iuser"}})

std::shared_ptr<IuserPinPolicy> IuserPinPolicy::getIuserPinPolicyForStoreAndIuser(const QString& store,
                                                                                   const QString& iuser)
{
    return cachedModelForPrimaryKeyValue({store, iuser});
}
