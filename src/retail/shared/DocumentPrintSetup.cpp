/*
 * Looks up print setups by document code for the register the device currently stands for, going
 * through the class-wide record cache before the database. The single-code lookup delegates to the
 * list lookup, which gathers the codes absent from the cache, reads them together and caches an
 * empty record for a code that came back without a row. Cache keys carry store and register next
 * to the code, so after a change of register the earlier one's setups are not found.
 */
#include "retail/shared/DocumentPrintSetup.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(DocumentPrintSetup, {.table = "document_print_setup",
                                          .primaryKey = {"store", "cash_register", "doccode"},
                                          .notNull = {"store", "cash_register", "doccode"}})

namespace {

QString cacheKey(const QString& store, const QString& cashRegister, const QString& doccode)
{
    return QStringLiteral("%1-%2-%3").arg(store, cashRegister, doccode);
}

} // namespace

std::shared_ptr<DocumentPrintSetup> DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(const QString& doccode)
{
    if (doccode.isEmpty())
        return nullptr;
    const auto list = cachedDocumentPrintSetupArrayForDoccodes({doccode});
    return list.isEmpty() ? nullptr : list.first();
}

QList<std::shared_ptr<DocumentPrintSetup>> DocumentPrintSetup::cachedDocumentPrintSetupArrayForDoccodes(
    const QStringList& doccodes)
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    const QString cashRegister = GlobalsDelegateObject::cashRegisterCode();
    if (store.isEmpty() || cashRegister.isEmpty() || doccodes.isEmpty())
        return {};

    QList<std::shared_ptr<DocumentPrintSetup>> result;
    QStringList missing;
    {
        auto& cache = allCachedModelsForClassMutableDictionary(staticRecordClass());
        // A repeated code yields its cached record each time, but enters `missing` once, so asking
        // for an uncached code twice gives one record.
        for (const QString& code : doccodes) {
            const auto it = cache.constFind(cacheKey(store, cashRegister, code));
            if (it != cache.constEnd())
                result << std::static_pointer_cast<DocumentPrintSetup>(it.value());
            else if (!missing.contains(code))
                missing << code;
        }
    }
    if (missing.isEmpty())
        return result;

    const auto rows = fetchDocumentPrintSetupArrayForDoccodes(missing);
    // Fetched afresh, so no reference into the cache is held across the query.
    auto& cache = allCachedModelsForClassMutableDictionary(staticRecordClass());
    for (const auto& row : rows) {
        result << row;
        cache.insert(cacheKey(row->store(), row->cash_register(), row->doccode()), row);
        // Whatever is left in `missing` after this loop is a code without a row.
        missing.removeAll(row->doccode());
    }
    for (const QString& code : missing) {
        // Cached under the code asked for, because the empty record has no doccode of its own to
        // build a key from. The next lookup then finds it and runs no query.
        auto empty = create();
        result << empty;
        cache.insert(cacheKey(store, cashRegister, code), empty);
    }
    return result;
}

QList<std::shared_ptr<DocumentPrintSetup>> DocumentPrintSetup::fetchDocumentPrintSetupArrayForDoccodes(
    const QStringList& doccodes, Error* error)
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    const QString cashRegister = GlobalsDelegateObject::cashRegisterCode();
    if (store.isEmpty() || cashRegister.isEmpty() || doccodes.isEmpty())
        return {};
    return RecordQuery::initWithModel<DocumentPrintSetup>()
        .where("store", "=", store)
        .where("cash_register", "=", cashRegister)
        .where("doccode", "IN", QVariant(QVariantList(doccodes.cbegin(), doccodes.cend())))
        .queryAs<DocumentPrintSetup>(error);
}

std::shared_ptr<DocumentPrintSetup> DocumentPrintSetup::initWithStore(const QString& store, const QString& cashRegister,
                                                                      const QString& doccode)
{
    return loadWithKey({store, cashRegister, doccode});
}
