/*
 * Finds users by code through the record cache, gives the text to show for them, and lists the
 * salesmen of the current store with a join on userstore.
 */
#include "records/Iuser.h"

#include "core/Globals.h"
#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(Iuser, {.table = "iuser", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Iuser> Iuser::cachedIuserWithCode(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

QString Iuser::getDescrForIuser(const std::shared_ptr<Iuser>& iuser)
{
    if (!iuser)
        return QString();
    return iuser->descr().isEmpty() ? iuser->code() : iuser->descr();
}

QString Iuser::getDescrForIuserCode(const QString& code)
{
    // An unknown code gives a null user, which becomes an empty text and not the code.
    return getDescrForIuser(cachedIuserWithCode(code));
}

QList<std::shared_ptr<Iuser>> Iuser::fetchAvailableSalesmanIusers()
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    // With no store code there is no store to match, so the list is empty.
    if (store.isEmpty())
        return {};
    // The inner join keeps users with a userstore row for this store. A user whose salesman or
    // active is NULL is left out, as NULL never equals 1.
    return RecordQuery::initWithModel<Iuser>()
        .join(QStringLiteral("userstore"))
        .joinOn(QStringLiteral("userstore.iuser"), QStringLiteral("="), QStringLiteral("iuser.code"))
        .joinOnValue(QStringLiteral("userstore.store"), QStringLiteral("="), store)
        .where(QStringLiteral("iuser.salesman"), QStringLiteral("="), 1)
        .where(QStringLiteral("iuser.active"), QStringLiteral("="), 1)
        .orderBy(QStringLiteral("iuser.descr, iuser.code"))
        .queryAs<Iuser>();
}
