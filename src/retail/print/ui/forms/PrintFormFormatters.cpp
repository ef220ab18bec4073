#include "retail/print/ui/forms/PrintFormFormatters.h"

#include "core/SettingsBundle.h"

namespace {
thread_local const PrintFormFormatters* printFormFormattersInScope = nullptr;
}

PrintFormFormatters::PrintFormFormatters() : PrintFormFormatters(SettingsBundle::languageSelection())
{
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
    if (!m_outer) {
        delete printFormFormattersInScope;
        printFormFormattersInScope = nullptr;
    }
}
