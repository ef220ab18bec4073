/*
 * Resolves customers by code, names the store's default customer and lets a sale put its own
 * customer record in the cache.
 */
#include "records/Customer.h"

#include "records/Store.h"

TAMEIO_DEFINE_RECORD(Customer, {.table = "customer", .primaryKey = {"code"}, .notNull = {"code"}})

QString Customer::defCustomerCode()
{
    const auto store = Store::loggedInStore();
    return store ? store->def_customer() : QString();
}

std::shared_ptr<Customer> Customer::cachedCustomerForCode(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

void Customer::cacheSalesCustomerModel(const std::shared_ptr<Customer>& customer)
{
    // A record without a code has no key of its own to be cached under.
    if (!customer || customer->code().isEmpty())
        return;
    allCachedModelsForClassMutableDictionary(staticRecordClass()).insert(customer->primaryKeyString(), customer);
}

QString Customer::getCustomerDescr() const
{
    // The outer trim removes the joining space when one name is missing: "" and "Papas" give
    // "Papas".
    const QString name = (fname().trimmed() + QLatin1Char(' ') + lname().trimmed()).trimmed();
    return name.isEmpty() ? code() : name;
}
