/*
 * Resolves stores by code, taking the logged-in one from the code held in Globals, and builds
 * their display texts.
 */
#include "records/Store.h"

#include "core/Globals.h"

TAMEIO_DEFINE_RECORD(Store, {.table = "store", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Store> Store::getCachedStore(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

std::shared_ptr<Store> Store::loggedInStore()
{
    return getCachedStore(Globals::sharedSingletonInstance().storeCode());
}

QString Store::getDescrForStore(const std::shared_ptr<Store>& store)
{
    if (!store)
        return QString();
    return store->descr().isEmpty() ? store->code() : store->descr();
}

QString Store::getDescrForStoreCode(const QString& code)
{
    const auto store = getCachedStore(code);
    // A code that finds no store is shown as it stands, so the reader still sees which one was
    // named.
    return store ? getDescrForStore(store) : code;
}

QString Store::getFullAddressForStore(const std::shared_ptr<Store>& store)
{
    if (!store)
        return QString();
    QStringList parts;
    // Blank parts are dropped before joining, so a store with only a city gives no stray commas.
    for (const QString& p : {store->address(), store->city(), store->district()}) {
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    }
    return parts.join(QStringLiteral(", "));
}
