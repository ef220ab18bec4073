/*
 * Answers whether the logged-in store works with gift cards and how a redemption is paid.
 * Everything starts from the scenario code on the store, looked up again on each call.
 */
#include "records/GiftcardScenario.h"

#include "records/Payway.h"
#include "records/Store.h"

TAMEIO_DEFINE_RECORD(GiftcardScenario, {.table = "giftcard_scenario", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<GiftcardScenario> GiftcardScenario::storeGiftcardScenario()
{
    const auto store = Store::loggedInStore();
    if (!store || store->giftcard_scenario().isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({store->giftcard_scenario()});
}

bool GiftcardScenario::isGiftCardModuleActive()
{
    return storeGiftcardScenario() != nullptr;
}

bool GiftcardScenario::isGiftcardRedeemModuleActive()
{
    const auto scenario = storeGiftcardScenario();
    // A missing allows_redeem counts as off, and permission alone is not enough: there must also
    // be a payment way to book the redemption on.
    return scenario && scenario->allows_redeem().value_or(0) == 1 && !redeemPaywayCode().isEmpty();
}

QString GiftcardScenario::redeemPaywayCode()
{
    const auto scenario = storeGiftcardScenario();
    if (!scenario)
        return {};
    if (!scenario->payway_redeem().isEmpty()) {
        const auto payway = Payway::cachedPaywayForCode(scenario->payway_redeem());
        // A way named by the scenario is final: if it is unknown or inactive the answer is empty,
        // with no fallback to the ways by type. A missing active value counts as active.
        return payway && payway->active().value_or(1) != 0 ? payway->code() : QString();
    }
    const auto ways = Payway::fetchPaywaysForType(Payway::GiftCard);
    return ways.isEmpty() ? QString() : ways.first()->code();
}
