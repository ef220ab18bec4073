/*
 * Reads loyalty clubs, one by its code through the record cache or the whole list by a query.
 */
#include "records/Club.h"

#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(Club, {.table = "club", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Club> Club::cachedClubForCode(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({code});
}

QList<std::shared_ptr<Club>> Club::fetchAllClubs(Error* error)
{
    // Ordering by `code` second keeps clubs with equal descriptions in a fixed order.
    return RecordQuery::initWithModel<Club>().orderBy(QStringLiteral("descr, code")).queryAs<Club>(error);
}
