#pragma once

#include <QString>

#include <memory>
#include <optional>

class Dt;
class TransactionsObject;

// What the customer bar decides from a document header, without a screen: whether a customer is chosen,
// whether the customer may change, and whether the anonymous details may be applied.
namespace SalesCustomerRules {

// A customer is chosen: a customer other than the store's default one, or the default one carrying
// anonymous or tourist details (the card number alone does not count).
bool hasSelectCustomer(const std::shared_ptr<Dt>& dt);
// The customer may change: the document was made from no other document and is linked to none.
bool shouldEnableChanges(TransactionsObject* tran);
// A mobile number: 6 to 15 digits, optionally after a "+".
bool isValidMobile(const QString& mobile);

struct Failure {
    QString titleKey;
    QString messageKey;
};
// The first rule the anonymous details break, none when they may be applied: a mobile number must be
// valid and needs a club; a card number needs a club; a club needs a mobile or a card number; a
// tourist needs a nationality. No detail at all is allowed.
std::optional<Failure> checkAnonymousDetails(const Dt& dt);
// The anonymous details back to those of a new header, and the store's default customer.
void resetDtValuesToDefault(Dt& dt);

} // namespace SalesCustomerRules
