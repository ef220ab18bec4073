/*
 * Turns a tax office code into its description through the record cache, without failing on an
 * unknown code.
 */
#include "records/Doy.h"

TAMEIO_DEFINE_RECORD(Doy, {.table = "doy", .primaryKey = {"code"}, .notNull = {"code"}})

QString Doy::getDescrForDoyCode(const QString& code)
{
    if (code.isEmpty())
        return QString();
    const auto doy = cachedModelForPrimaryKeyValue({code});
    return doy ? doy->descr() : QString();
}
