#include "retail/checkout/CardChargesBooking.h"

#include "retail/checkout/CardCharges.h"
#include "retail/checkout/SaleCardMoney.h"
#include "retail/sale/SalesTransactionObject.h"

#include <memory>

void CardChargesBooking::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SalesTransactionObject::addFinishStep(&CardCharges::bookWithSale);
    // The sale asks of the money its charges hold with or without the screens (which add their notices).
    SaleHeldMoney::install(std::make_unique<SaleCardMoney>());
}
