/*
 * Works on the header's customer and anonymous fields alone, except for the check of origin
 * documents. A new header from Dt::initWithDefaultValues is the common yardstick:
 * hasSelectCustomer looks for differences from it, and resetDtValuesToDefault copies its values
 * back. The check of the details only reports the first broken rule and changes nothing, so the
 * caller decides what to do with the header.
 */
#include "retail/sale/customer/SalesCustomerRules.h"

#include "records/Customer.h"
#include "records/CustomerModelMethods.h"
#include "records/Dt.h"
#include "transaction/TransactionsObject.h"


namespace {

QString checked(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Blanks alone count as not given, so a club of two spaces still breaks the rule that asks for
// one.
bool given(const QString& text)
{
    return !text.trimmed().isEmpty();
}

} // namespace

namespace SalesCustomerRules {

bool hasSelectCustomer(const std::shared_ptr<Dt>& dt)
{
    if (!dt || dt->customer().isEmpty())
        return false;
    if (dt->customer() != Customer::defCustomerCode())
        return true;
    // With the default customer, one differing field is enough: a changed dial code counts as a
    // choice even while the mobile is empty.
    const auto def = Dt::initWithDefaultValues();
    // The two flags are stored NOT NULL DEFAULT 0: a header read back holds 0 where a new one holds null.
    return dt->is_tourist().value_or(0) != def->is_tourist().value_or(0)
        || dt->exist_anonymous().value_or(0) != def->exist_anonymous().value_or(0)
        || checked(dt->mobile()) != checked(def->mobile())
        || checked(dt->mobile_dial_code()) != checked(def->mobile_dial_code())
        || checked(dt->country()) != checked(def->country()) || checked(dt->club()) != checked(def->club());
}

bool shouldEnableChanges(TransactionsObject* tran)
{
    if (!tran || !tran->dt())
        return false;
    // Documents it was transformed from or linked to (the customer came with them).
    return tran->getOriginDtModelsArray().isEmpty();
}

bool isValidMobile(const QString& mobile)
{
    return CustomerModelMethods::isValidMobile(mobile);
}

// The order decides which message is shown: mobile, card and club come first, the nationality
// last. A tourist with an invalid mobile and no country hears about the mobile first.
std::optional<Failure> checkAnonymousDetails(const Dt& dt)
{
    const bool mobile = given(dt.mobile());
    const bool club = given(dt.club());
    const bool card = given(dt.cardnumber());
    // Once a mobile is given the card number no longer matters: a valid mobile with a club passes
    // with or without a card. The branches below therefore deal only with headers without a
    // mobile.
    if (mobile) {
        if (!isValidMobile(dt.mobile()))
            return Failure{QStringLiteral("alertTitleTransactionsAnonymousMobileValidation"),
                           QStringLiteral("messageCustomerValidationPhone")};
        if (!club)
            return Failure{QStringLiteral("alertTitleTransactionsAnonymousClubRequired"),
                           QStringLiteral("alertMessageTransactionsAnonymousClubRequired")};
    } else if (card && !club) {
        return Failure{QStringLiteral("alertTitleTransactionsAnonymousClubRequired"),
                       QStringLiteral("alertMessageTransactionsAnonymousClubRequired")};
    } else if (club && !card) {
        return Failure{QStringLiteral("alertTitleTransactionsMobileOrCardNumberRequired"),
                       QStringLiteral("alertMessageTransactionsMobileOrCardNumberRequired")};
    }
    // The nationality is asked of tourists only.
    if (dt.is_tourist().value_or(0) == 1 && !given(dt.country()))
        return Failure{QStringLiteral("alertTitleNationalityAnonymousRequired"),
                       QStringLiteral("alertMessageNationalityAnonymousRequired")};
    return std::nullopt;
}

// Also clears the card number, which hasSelectCustomer ignores; otherwise it would stay on the
// header unnoticed. The customer's record and code are set together so that both name the default
// customer.
void resetDtValuesToDefault(Dt& dt)
{
    const auto def = Dt::initWithDefaultValues();
    dt.setIs_tourist(def->is_tourist().value_or(0));
    dt.setExist_anonymous(def->exist_anonymous().value_or(0));
    dt.setCountry(def->country());
    dt.setMobile_dial_code(def->mobile_dial_code());
    dt.setMobile(def->mobile());
    dt.setCardnumber(def->cardnumber());
    dt.setClub(def->club());
    dt.setCustomerModel(Customer::cachedCustomerForCode(Customer::defCustomerCode()));
    dt.setCustomer(Customer::defCustomerCode());
}

} // namespace SalesCustomerRules
