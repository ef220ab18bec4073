/*
 * Reads the links that lead into a document, which are the rows naming it as their target in
 * to_map and to_pda. Rows where it is the source are not returned.
 */
#include "records/DtRelative.h"

#include "db/DatabaseConnection.h"
#include "db/DatedRecords.h"
#include "records/Dt.h"

TAMEIO_DEFINE_RECORD(DtRelative, {.table = "dt_relative", .primaryKey = {"from_map", "from_pda", "to_map", "to_pda"},
                                  .notNull = {"from_map", "from_pda", "to_map", "to_pda", "type_of_relative"},
                                  .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(DtRelative)

Fetched<QList<std::shared_ptr<DtRelative>>> DtRelative::fetchDtRelativesForDt(const std::shared_ptr<Dt>& dt)
{
    // Without a map there is no key to search by; the empty list is a success, which callers can
    // tell from a failed read.
    if (!dt || !dt->map())
        return Fetched<QList<std::shared_ptr<DtRelative>>>::found({});
    return DatabaseConnection::forCurrentThread().fetchAs<DtRelative>(
        QStringLiteral("SELECT * FROM dt_relative WHERE to_map = ? AND to_pda = ? ORDER BY rowid"), {*dt->map(), dt->pda()});
}
