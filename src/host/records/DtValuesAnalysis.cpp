#include "records/DtValuesAnalysis.h"

TAMEIO_DEFINE_RECORD(DtValuesAnalysis, {.table = "dt_values_analysis", .primaryKey = {"map", "pda"},
                                        .notNull = {"map", "pda"}, .datedColumns = {"curdate"}})

std::shared_ptr<DtValuesAnalysis> DtValuesAnalysis::loadWithMapAndPda(qint64 map, const QString& pda, Error* error)
{
    return loadWithKey({map, pda}, error);
}
