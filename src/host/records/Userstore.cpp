/*
 * Lists the stores open to a user by joining the userstore links to the store table, returning
 * Store records rather than the links.
 */
#include "records/Userstore.h"

#include "db/RecordQuery.h"
#include "records/Store.h"

TAMEIO_DEFINE_RECORD(Userstore, {.table = "userstore", .primaryKey = {"iuser", "store"}, .notNull = {"iuser", "store"}})

QList<std::shared_ptr<Store>> Userstore::fetchStoresForIuser(const QString& iuser)
{
    if (iuser.isEmpty())
        return {};
    // A store whose active is null is left out as well, since null never equals 1 in SQL.
    return RecordQuery::initWithModel<Store>()
        .join(QStringLiteral("userstore"))
        .joinOn(QStringLiteral("userstore.store"), QStringLiteral("="), QStringLiteral("store.code"))
        .where(QStringLiteral("userstore.iuser"), QStringLiteral("="), iuser)
        .where(QStringLiteral("store.active"), QStringLiteral("="), 1)
        .orderBy(QStringLiteral("store.code"))
        .queryAs<Store>();
}
