/*
 * Maps the e-invoicing trace of a document, and its log, to their tables. It creates a trace with
 * its defaults, loads one by the document's key, and counts the traces of a register opening that
 * are not authenticated.
 */
#include "retail/shell/MyDataDocumentTrace.h"

#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(MyDataDocumentTrace, {.table = "mydata_document_trace",
                                           .primaryKey = {"map", "pda"},
                                           .logModelClass = &MyDataDocumentTraceLog::staticRecordClass})
TAMEIO_DEFINE_RECORD(MyDataDocumentTraceLog, {.table = "mydata_document_trace_log",
                                              .primaryKey = {"log_id"},
                                              .isAutoIncremented = true,
                                              .enableOriginalRecord = false})

void MyDataDocumentTrace::applyDefaultValues()
{
    PersistentRecord::applyDefaultValues();
    // Set explicitly so that a new trace holds 0 here and not null.
    setCanceled(0);
    prepareInsert();
}

std::shared_ptr<MyDataDocumentTrace> MyDataDocumentTrace::initWithMapAndPda(std::optional<qint64> map,
                                                                            const QString& pda)
{
    // Both key parts are needed; without them the answer is nullptr and the database is not asked.
    if (!map || *map == 0 || pda.isEmpty())
        return nullptr;
    return loadWithKey({*map, pda});
}

// Traces carry no opening of their own, so they are joined to their document header by map and
// pda, and the header's map_tran_pos selects the opening.
int MyDataDocumentTrace::fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
    const QDateTime& fromDate, const QDateTime& toDate, std::optional<qint64> posTranMasterMap)
{
    if (!posTranMasterMap || *posTranMasterMap == 0)
        return 0;
    // In SQL a null status compared with 1 is neither true nor false, which is what leaves out
    // traces never tried. Statuses 1, 0, -1 and null count as 2.
    QString sql = QStringLiteral("select count(1) as cnt from mydata_document_trace\n"
                                 "inner join dt on mydata_document_trace.map = dt.map and  "
                                 "mydata_document_trace.pda = dt.pda \n"
                                 "where mydata_document_trace.status <> 1 and dt.map_tran_pos = ? \n");
    QVariantList binds = {*posTranMasterMap};
    // One date alone is ignored and the whole opening is counted. BETWEEN includes both ends.
    if (fromDate.isValid() && toDate.isValid()) {
        // Bound dates reach SQLite as the database's own date-time text.
        sql += QStringLiteral("and (dt.curdate between ? and ?)");
        // The dates follow the opening's map, in the order of the placeholders.
        binds << fromDate << toDate;
    }
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    if (rows.isEmpty())
        return 0;
    const QVariant v = rows.first().value(QStringLiteral("cnt"));
    return (!v.isValid() || v.isNull()) ? 0 : v.toInt();
}
