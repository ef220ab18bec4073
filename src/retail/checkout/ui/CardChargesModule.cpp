#include "retail/checkout/ui/CardChargesModule.h"

#include "retail/checkout/CardCharges.h"
#include "retail/checkout/ui/SaleCardNotices.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"

void CardChargesModule::install()
{
    // Twice would book each approval twice and show each alert twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SalesTransactionObject::addFinishStep(&CardCharges::bookWithSale);
    SaleHeldMoney::install(std::make_unique<SaleCardNotices>());
    QObject::connect(&CardCharges::shared(), &CardCharges::toldCashier, [](const QString& text) {
        AlertControllerMethods::showAlertWithTitleAndMessage(QStringLiteral("alertTitleCardPayment"), text);
    });
}
