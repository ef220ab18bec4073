/*
 * Finds countries through the record cache and their descriptions in the selected language. The
 * translation is queried from `country_lang_descr` on each call and is not cached here.
 */
#include "records/Country.h"

#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(Country, {.table = "country", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Country> Country::cachedCountry(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

QString Country::getDescrForCountry(const std::shared_ptr<Country>& country)
{
    if (!country)
        return QString();
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT descr FROM country_lang_descr WHERE code = ? AND language = ?"),
        {country->code(), SettingsBundle::languageSelection()});
    // A missing row and an empty translation both lead to the fallback below.
    const QString text = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("descr")).toString();
    if (!text.isEmpty())
        return text;
    // For example, code "GR" with no translation and an empty `descr` gives "GR".
    return country->descr().isEmpty() ? country->code() : country->descr();
}

QString Country::getDescrForCountryCode(const QString& code)
{
    const auto country = cachedCountry(code);
    return country ? getDescrForCountry(country) : code;
}
