/*
 * Finds the voucher scenario in force by following the code on the logged-in store. Without a
 * store, or when its code finds no scenario, the voucher module counts as off.
 */
#include "records/VoucherScenario.h"

#include "records/Store.h"

TAMEIO_DEFINE_RECORD(VoucherScenario, {.table = "voucher_scenario", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<VoucherScenario> VoucherScenario::cachedVoucherScenario(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

std::shared_ptr<VoucherScenario> VoucherScenario::storeVoucherScenario()
{
    const auto store = Store::loggedInStore();
    return store ? cachedVoucherScenario(store->voucher_scenario()) : nullptr;
}

bool VoucherScenario::isVoucherModuleActive()
{
    return storeVoucherScenario() != nullptr;
}
