/*
 * Reads the logged-in store's flag at each call; without a store loyalty is off.
 */
#include "retail/sale/customer/CustomerLoyalMethods.h"

#include "records/Store.h"

bool CustomerLoyalMethods::isCustomerLoyalModuleActive()
{
    const auto store = Store::loggedInStore();
    return store && store->columnValue(QStringLiteral("loyalty_active")).toInt() == 1;
}
