/*
 * Stores document totals under the same map and pda key as the header, which allows one totals row
 * per document.
 */
#include "records/DtValuesAnalysis.h"
#include "db/DatedRecords.h"

TAMEIO_DEFINE_RECORD(DtValuesAnalysis, {.table = "dt_values_analysis", .primaryKey = {"map", "pda"},
                                        .notNull = {"map", "pda"}, .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(DtValuesAnalysis)

std::shared_ptr<DtValuesAnalysis> DtValuesAnalysis::loadWithMapAndPda(qint64 map, const QString& pda, Error* error)
{
    return loadWithKey({map, pda}, error);
}
