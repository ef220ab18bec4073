#include "retail/checkout/CardChargesBooking.h"

#include "retail/checkout/CardCharges.h"
#include "retail/sale/SalesTransactionObject.h"

void CardChargesBooking::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SalesTransactionObject::addFinishStep(&CardCharges::bookWithSale);
}
