/*
 * Maps item types to the itemtype table and finds them by code through the record cache.
 */
#include "records/Itemtype.h"

TAMEIO_DEFINE_RECORD(Itemtype, {.table = "itemtype", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Itemtype> Itemtype::cachedItemtype(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}
