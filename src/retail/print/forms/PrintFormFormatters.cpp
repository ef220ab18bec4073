/*
 * Chooses the number format for printed pages and turns document lines into texts with it. The
 * format follows the store's country and falls back to the screen language. The outermost Scope on
 * a thread creates one set of formatters and publishes it through a thread-local pointer, and
 * current() hands out copies of that set until the Scope ends. Outside a Scope, current() works
 * out the store's format anew on each call.
 */
#include "retail/print/forms/PrintFormFormatters.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "records/Customer.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/Country.h"
#include "records/Pt.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "records/Store.h"

#include <QLocale>

namespace {
// Null while no build is under way on this thread. The outermost Scope owns the object it points
// to.
thread_local const PrintFormFormatters* printFormFormattersInScope = nullptr;
}

PrintFormFormatters::PrintFormFormatters() : PrintFormFormatters(storeNumberLanguage())
{
}

QString PrintFormFormatters::storeNumberLanguage()
{
    const auto store = Store::getCachedCurrentLoggedInStore();
    const QString code = store ? store->country().trimmed() : QString();
    if (code.isEmpty())
        return SettingsBundle::languageSelection();
    const auto country = Country::cachedCountry(code);
    // The country record's two-letter code is preferred; without one, the store's own code is
    // tried as the territory.
    const QString alpha2 = country && !country->alpha2().trimmed().isEmpty() ? country->alpha2().trimmed() : code;
    const QLocale::Territory territory = QLocale::codeToTerritory(alpha2.toUpper());
    if (territory == QLocale::AnyTerritory)
        return SettingsBundle::languageSelection();
    // With only the territory given, Qt picks the language. Greece writes a decimal comma and
    // gives "el"; the United States writes a point and gives "en".
    const QLocale locale(QLocale::AnyLanguage, QLocale::AnyScript, territory);
    return locale.decimalPoint() == QLatin1String(".") ? QStringLiteral("en") : QStringLiteral("el");
}

// As GlobalFormatters makes them, for one reading of the language.
PrintFormFormatters::PrintFormFormatters(const QString& language)
    : decimal(NumberFormatter::Style::Decimal, language)
    , percent(NumberFormatter::Style::Percent, language)
    , number(NumberFormatter::Style::Number, language)
    , currency(NumberFormatter::Style::Currency, language)
{
}

PrintFormFormatters PrintFormFormatters::current()
{
    return printFormFormattersInScope ? *printFormFormattersInScope : PrintFormFormatters();
}

PrintFormFormatters::Scope::Scope() : m_outer(printFormFormattersInScope)
{
    // An inner build (a table inside a table's build) keeps the outer one's formatters.
    if (!m_outer)
        printFormFormattersInScope = new PrintFormFormatters();
}

PrintFormFormatters::Scope::~Scope()
{
    // Only the Scope that found no outer one deletes the formatters. Scopes must therefore end in
    // reverse order, on the thread that opened them.
    if (!m_outer) {
        delete printFormFormattersInScope;
        printFormFormattersInScope = nullptr;
    }
}

QString PrintFormFormatters::lineDiscount(const std::optional<double>& percent, const std::optional<double>& amount) const
{
    // A percentage of 10 is passed as 0.1 and prints as "10%". A stored zero counts as not given,
    // so 0 percent with an amount of 1.5 prints the amount.
    if (percent && *percent != 0)
        return this->percent.stringFromNumber(*percent / 100.0);
    if (amount && *amount != 0)
        return decimal.stringFromNumber(*amount);
    return this->percent.stringFromNumber(0.0);
}

PrintedLineTexts PrintFormFormatters::lineTexts(const std::shared_ptr<PersistentRecord>& printObject) const
{
    PrintedLineTexts out;
    // Set before the record's type is known, so variable lines and unknown records show a zero
    // discount instead of a blank.
    out.disc = lineDiscount(std::nullopt, std::nullopt);
    if (const auto pt = std::dynamic_pointer_cast<Pt>(printObject)) {
        out.code = pt->item();
        out.descr = pt->itemDescr();
        out.qty = number.stringFromNumber(pt->qty().value_or(0));
        out.price = decimal.stringFromNumber(pt->price().value_or(0));
        out.value = decimal.stringFromNumber(pt->finalValue());
        out.disc = lineDiscount(pt->disc_perc(), pt->disc_value());
        out.vatRate = pt->vat();
    } else if (const auto variable = std::dynamic_pointer_cast<VariableTran>(printObject)) {
        const auto model = variable->variableModel();
        out.code = variable->variable();
        out.descr = variable->getVariableDescr();
        // A variable line has no quantity of its own: it prints as one unit, with price and value
        // the same text.
        out.qty = number.stringFromNumber(1.0);
        out.price = decimal.stringFromNumber(variable->linevalue().value_or(0));
        out.value = out.price;
        out.vatRate = model ? std::optional<double>(model->vatPerc()) : std::nullopt;
    }
    return out;
}

std::shared_ptr<Customer> printedCustomerModel(const std::shared_ptr<Dt>& dt)
{
    // A till expense or income is the register's own: no customer stands on its paper. Any other document
    // prints its customer as stored, the default one too.
    if (!dt || DocumentSetup::isVariableTransactionDoccode(dt->doccode()))
        return nullptr;
    return dt->customerModel();
}
