/*
 * Reads the column settings of one document code over the calling thread's database connection.
 */
#include "records/TranScenarioPerDoc.h"

#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(TranScenarioPerDoc, {.table = "tran_scenario_per_doc",
                                          .primaryKey = {"doccode", "tbname", "column_name"},
                                          .notNull = {"doccode", "tbname", "column_name"}})

QList<std::shared_ptr<TranScenarioPerDoc>> TranScenarioPerDoc::fetchForDoccode(const QString& doccode, Error* error)
{
    // Ordering by the other two key columns makes the row order repeatable; a code without
    // settings gives an empty list.
    return DatabaseConnection::forCurrentThread().queryAs<TranScenarioPerDoc>(
        QStringLiteral("SELECT * FROM tran_scenario_per_doc WHERE doccode = ? ORDER BY tbname, column_name"), {doccode},
        error);
}
