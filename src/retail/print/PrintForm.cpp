/*
 * Loads print forms by code and keeps them in the class cache, where a code that gave no row is
 * held as an empty record. A separate query, which bypasses that cache, lists the forms in use at
 * the current store and register.
 */
#include "retail/print/PrintForm.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(PrintForm, {.table = "print_form", .primaryKey = {"code"}, .notNull = {"code", "descr"}})

std::shared_ptr<PrintForm> PrintForm::initWithCode(const QString& code)
{
    return loadWithKey({code});
}

std::shared_ptr<PrintForm> PrintForm::cachedPrintFormForCode(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    {
        // The reference lives only in this block; the cache is fetched anew after the load, so
        // none is held across it.
        auto& cache = allCachedModelsForClassMutableDictionary(staticRecordClass());
        const auto it = cache.constFind(code);
        if (it != cache.constEnd())
            return std::static_pointer_cast<PrintForm>(it.value());
    }
    auto form = initWithCode(code);
    // Caching the empty record spares another load when the same code is asked again.
    if (!form)
        form = create();
    allCachedModelsForClassMutableDictionary(staticRecordClass()).insert(code, form);
    return form;
}

QList<std::shared_ptr<PrintForm>> PrintForm::fetchActivePrintFormForLoginStoreAndCashRegister(Error* error)
{
    // UNION merges repeated codes, and the five placeholders are bound by position: store and
    // register for each of the first two branches, then store alone.
    static const QString sql = QStringLiteral(
        "SELECT print_form.* FROM print_form WHERE print_form.code IN ("
        " SELECT dps.print_form FROM document_print_setup dps INNER JOIN document ON document.code = dps.doccode"
        "  WHERE dps.store = ? AND dps.cash_register = ?"
        " UNION SELECT dps.print_form_card FROM document_print_setup dps"
        "  INNER JOIN document ON document.code = dps.doccode WHERE dps.store = ? AND dps.cash_register = ?"
        " UNION SELECT voucher_scenario.print_form_voucher FROM store"
        "  INNER JOIN voucher_scenario ON voucher_scenario.code = store.voucher_scenario WHERE store.code = ?)"
        " ORDER BY print_form.code");
    const QString store = Globals::sharedSingletonInstance().storeCode();
    const QString cashRegister = GlobalsDelegateObject::cashRegisterCode();
    return DatabaseConnection::appDBConnection().queryAs<PrintForm>(
        sql, {store, cashRegister, store, cashRegister, store}, error);
}
