#include "retail/checkout/CardCharges.h"

#include "ui/AlertControllerMethods.h"

// What the card charges' owner has to tell the cashier shows over whatever screen is up, from the moment the
// library is loaded: an answer of the terminal may come while no payment screen is open.
namespace {

[[maybe_unused]] const bool kCardChargeAlertsShown = [] {
    QObject::connect(&CardCharges::shared(), &CardCharges::toldCashier, [](const QString& text) {
        AlertControllerMethods::showAlertWithTitleAndMessage(QStringLiteral("alertTitleCardPayment"), text);
    });
    return true;
}();

} // namespace
