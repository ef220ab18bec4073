/*
 * Reads the VAT breakdown of a document. The rate is part of the key, so a document has at most
 * one row per rate.
 */
#include "records/DtVatAnalysis.h"

#include "db/DatabaseConnection.h"
#include "db/DatedRecords.h"

TAMEIO_DEFINE_RECORD(DtVatAnalysis, {.table = "dt_vat_analysis", .primaryKey = {"map", "pda", "vat_perc"},
                                     .notNull = {"map", "pda", "vat_perc", "netvalue", "vatvalue", "totalvalue"},
                                     .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(DtVatAnalysis)

QList<std::shared_ptr<DtVatAnalysis>> DtVatAnalysis::fetchForMapAndPda(qint64 map, const QString& pda, Error* error)
{
    // Rows with rates 6, 24 and 13 come back as 24, 13, 6.
    return DatabaseConnection::forCurrentThread().queryAs<DtVatAnalysis>(
        QStringLiteral("SELECT * FROM dt_vat_analysis WHERE map = ? AND pda = ? ORDER BY vat_perc DESC"), {map, pda},
        error);
}
