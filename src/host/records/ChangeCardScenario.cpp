/*
 * Looks up exchange-card settings by primary key through the record cache, from three starting
 * points: the logged-in store, a document code and an item category. Each lookup returns nullptr
 * for an empty key before it reaches the cache. The document and category rows carry a
 * `changecard_scenario` code, not the scenario record itself.
 */
#include "records/ChangeCardScenario.h"

#include "records/Store.h"

TAMEIO_DEFINE_RECORD(ChangeCardScenario,
                     {.table = "change_card_scenario", .primaryKey = {"code"}, .notNull = {"code"}})
TAMEIO_DEFINE_RECORD(ChangeCardScenarioPerDoc,
                     {.table = "change_card_scenario_per_doc", .primaryKey = {"doccode"}, .notNull = {"doccode"}})
TAMEIO_DEFINE_RECORD(ChangeCardScenarioPerCategory, {.table = "change_card_scenario_per_categ",
                                                     .primaryKey = {"changecard_categ"},
                                                     .notNull = {"changecard_categ"}})

std::shared_ptr<ChangeCardScenario> ChangeCardScenario::cachedChangeCardScenario()
{
    // Nobody logged in and a store without a scenario give the same nullptr, so callers cannot
    // tell the two apart.
    const auto store = Store::loggedInStore();
    if (!store || store->changecard_scenario().isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({store->changecard_scenario()});
}

std::shared_ptr<ChangeCardScenarioPerDoc> ChangeCardScenarioPerDoc::cachedChangeCardScenariosForDocCode(
    const QString& doccode)
{
    if (doccode.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({doccode});
}

std::shared_ptr<ChangeCardScenarioPerCategory> ChangeCardScenarioPerCategory::cachedChangeCardScenarioForCateg(
    const QString& categ)
{
    if (categ.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({categ});
}
