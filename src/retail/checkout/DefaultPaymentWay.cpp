/*
 * Looks up a payment type's default way in the cached records and returns it only when
 * mayBeBareRow lets it pass, so an unknown type, an empty default and an unknown way give nullptr
 * too.
 */
#include "retail/checkout/DefaultPaymentWay.h"

#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/checkout/SetupPos.h"

std::shared_ptr<Payway> DefaultPaymentWay::forBareRow(const QString& paywayDoctype)
{
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(paywayDoctype);
    if (!doctype || doctype->payway().isEmpty())
        return nullptr;
    auto payway = Payway::cachedPaywayForCode(doctype->payway());
    return payway && mayBeBareRow(*payway) ? payway : nullptr;
}

bool DefaultPaymentWay::mayBeBareRow(const Payway& payway)
{
    if (payway.type().value_or(0) == Payway::GiftCard)
        return false;
    const QString terminalPayway = SetupPos::activePosPayway();
    // Without a terminal way only the gift card type is barred.
    return terminalPayway.isEmpty() || payway.code() != terminalPayway;
}
