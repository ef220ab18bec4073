/*
 * Offers the customers a search starts from, describes a document's customer and checks mobile
 * numbers. Chosen codes are kept in one list for the whole process, in memory only, and a mutex
 * guards it. The default customer is kept out of both the remembered codes and the newly added
 * customers, and in a description it stands for an anonymous buyer or a tourist.
 */
#include "records/CustomerModelMethods.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Club.h"
#include "records/Country.h"
#include "records/Customer.h"
#include "records/CustomerSearchCatalogue.h"
#include "records/Dt.h"

#include <QMutex>
#include <QRegularExpression>

namespace {

// Whoever touches `previousCodes()` must hold this mutex, since the list is shared by all threads.
QMutex& previousMutex()
{
    static QMutex m;
    return m;
}

QStringList& previousCodes()
{
    static QStringList codes;
    return codes;
}

} // namespace

void CustomerModelMethods::rememberSelectedCustomerCode(const QString& code)
{
    if (code.isEmpty() || code == Customer::defCustomerCode())
        return;
    QMutexLocker lock(&previousMutex());
    // Removing the code first keeps it from being listed twice: choosing C from A, B, C gives C,
    // A, B.
    previousCodes().removeAll(code);
    previousCodes().prepend(code);
    while (previousCodes().size() > CustomerSearchCatalogue::MaxResults)
        previousCodes().removeLast();
}

QStringList CustomerModelMethods::previousSelectedCustomerCodes()
{
    QMutexLocker lock(&previousMutex());
    // Returns a copy made under the lock, so the caller can go through it without holding the
    // mutex.
    return previousCodes();
}

QList<std::shared_ptr<Customer>> CustomerModelMethods::fetchNewRegisteredCustomersAndPreviousSelected(
    const QStringList& previous, Error* error)
{
    // In SQL a comparison with NULL matches no row, so the query below replaces a null default
    // code before binding it.
    QList<std::shared_ptr<Customer>> out;
    QStringList seen;
    // Customers added on this device have no synchronisation stamp yet.
    const auto added = DatabaseConnection::forCurrentThread().queryAs<Customer>(
        QStringLiteral("SELECT * FROM customer WHERE dbupddate IS NULL AND active <> 0 AND code <> ? "
                       "ORDER BY rowid DESC LIMIT ?"),
        {Customer::defCustomerCode().isNull() ? QStringLiteral("") : Customer::defCustomerCode(), CustomerSearchCatalogue::MaxResults}, error);
    for (const auto& c : added) {
        out.append(c);
        seen << c->code();
    }
    // An empty argument means the codes remembered in this process, not "no previous customers".
    const QStringList codes = previous.isEmpty() ? previousSelectedCustomerCodes() : previous;
    for (const QString& code : codes) {
        // The limit counts the added customers too; when they fill it, no previous one is listed.
        if (out.size() >= CustomerSearchCatalogue::MaxResults)
            break;
        if (seen.contains(code))
            continue;
        // A code that no longer has a customer is skipped and takes up no place.
        if (const auto c = Customer::cachedCustomerForCode(code)) {
            out.append(c);
            seen << code;
        }
    }
    return out;
}

QString CustomerModelMethods::getCustomerAttributedDescrForModel(const std::shared_ptr<Dt>& dt)
{
    if (!dt)
        return {};
    const auto customer = dt->customerModel();
    // A document customer other than the default is described by name and code alone; the
    // nationality, mobile and card details further down apply to the default one.
    if (dt->customer() != Customer::defCustomerCode()) {
        // The record may be missing; the bare code is then shown instead.
        if (!customer)
            return dt->customer();
        return customer->getCustomerDescr() + QLatin1Char('\n') + customer->code();
    }
    // An unset `is_tourist` counts as 0, so the customer is described as anonymous.
    QString first = dt->is_tourist().value_or(0) == 1 ? Language::translate(QStringLiteral("labelCustomerTourist"))
                                                        : Language::translate(QStringLiteral("labelCustomerAnonymous"));
    if (!dt->country().isEmpty()) {
        const auto country = Country::cachedCountry(dt->country());
        // Falls back from the nationality to the country's description, and from there to the bare
        // code.
        const QString nationality = country && !country->nationality().isEmpty() ? country->nationality()
                                                                                  : Country::getDescrForCountryCode(dt->country());
        first += QStringLiteral(" · ") + (nationality.isEmpty() ? dt->country() : nationality);
    }
    QStringList second;
    if (!dt->mobile().isEmpty())
        second << (dt->mobile_dial_code().isEmpty() ? dt->mobile() : dt->mobile_dial_code() + QLatin1Char(' ') + dt->mobile());
    if (!dt->club().isEmpty()) {
        const auto club = Club::cachedClubForCode(dt->club());
        // An unknown club shows its code. A known one with shortcut "GC" and description "Gold"
        // shows "GC - Gold".
        QString text = club ? club->descr() : dt->club();
        if (club && !club->shortcut().isEmpty())
            text = club->shortcut() + QStringLiteral(" - ") + text;
        second << text;
    }
    if (!dt->cardnumber().isEmpty())
        second << dt->cardnumber();
    // The line break is added only when there is a second line to show.
    return second.isEmpty() ? first : first + QLatin1Char('\n') + second.join(QStringLiteral(" · "));
}

bool CustomerModelMethods::isValidMobile(const QString& mobile)
{
    // Spaces around the number are trimmed, but those inside it fail: "+123456" passes, while "123
    // 456" and "12345" do not.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9]{6,15}$"));
    return pattern.match(mobile.trimmed()).hasMatch();
}
