/*
 * Supplies the number formatters for printed papers, with their language taken from the logged-in
 * store's country. A Scope publishes one set for its thread and current() copies it; without a
 * Scope each call reads the store again. Scopes must end in reverse order, since the outermost
 * owns the set.
 */
#include "retail/print/ui/forms/PrintFormFormatters.h"

#include "core/SettingsBundle.h"
#include "records/Country.h"
#include "records/Store.h"

#include <QLocale>

namespace {
// One pointer per thread, so builds on different threads do not share formatters.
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
    // Without a two-letter code on record, the store's own country code is tried.
    const QString alpha2 = country && !country->alpha2().trimmed().isEmpty() ? country->alpha2().trimmed() : code;
    const QLocale::Territory territory = QLocale::codeToTerritory(alpha2.toUpper());
    if (territory == QLocale::AnyTerritory)
        return SettingsBundle::languageSelection();
    // A US store gives a point and so "en"; a Greek one gives a comma and so "el".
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
    // Only the Scope that found no outer set created one, so only it deletes.
    if (!m_outer) {
        delete printFormFormattersInScope;
        printFormFormattersInScope = nullptr;
    }
}

QString PrintFormFormatters::lineDiscount(const std::optional<double>& percent, const std::optional<double>& amount) const
{
    // The percent style multiplies by 100, so 10 is passed as 0.1. A zero percentage falls through
    // to the amount.
    if (percent && *percent != 0)
        return this->percent.stringFromNumber(*percent / 100.0);
    if (amount && *amount != 0)
        return decimal.stringFromNumber(*amount);
    return this->percent.stringFromNumber(0.0);
}
