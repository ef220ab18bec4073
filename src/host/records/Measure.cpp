/*
 * Maps units of measure to their table and finds them by code through the record cache.
 */
#include "records/Measure.h"

TAMEIO_DEFINE_RECORD(Measure, {.table = "measure", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Measure> Measure::cachedMeasure(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}
