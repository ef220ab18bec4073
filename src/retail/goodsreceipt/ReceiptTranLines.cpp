/*
 * Binds the expected and the scanned lines of a receipt to their tables and reads them in a fixed
 * order. Both kinds are keyed by the receipt's map and pda plus a line number, and each has a log
 * table. The reads build their queries from bound conditions and return an empty list without
 * querying when a key is missing.
 */
#include "retail/goodsreceipt/ReceiptTranLines.h"

#include "db/RecordQuery.h"
#include "retail/goodsreceipt/ReceiptTranDoc.h"

// Log records have a key of their own, log_id, numbered by the database, so one receipt line can
// appear in the log many times.
TAMEIO_DEFINE_RECORD(ReceiptTranDetail, {.table = "receipt_tran_detail", .primaryKey = {"map", "pda", "line"},
                                         .notNull = {"map", "pda", "line", "item", "qty"},
                                         .logModelClass = &ReceiptTranDetailLog::staticRecordClass})
TAMEIO_DEFINE_RECORD(ReceiptTranDetailLog, {.table = "receipt_tran_detail_log", .primaryKey = {"log_id"},
                                            .isAutoIncremented = true, .enableOriginalRecord = false})
TAMEIO_DEFINE_RECORD(ReceiptTranDetail2, {.table = "receipt_tran_detail2", .primaryKey = {"map", "pda", "line"},
                                          .notNull = {"map", "pda", "line", "item", "qty"},
                                          .logModelClass = &ReceiptTranDetail2Log::staticRecordClass})
TAMEIO_DEFINE_RECORD(ReceiptTranDetail2Log, {.table = "receipt_tran_detail2_log", .primaryKey = {"log_id"},
                                             .isAutoIncremented = true, .enableOriginalRecord = false})

QList<std::shared_ptr<ReceiptTranDetail>> ReceiptTranDetail::fetchWithMapAndPda(std::optional<qint64> map,
                                                                                const QString& pda, Error* error)
{
    if (!map || pda.isEmpty())
        return {};
    return RecordQuery::initWithModel<ReceiptTranDetail>()
        .where(QStringLiteral("map"), QStringLiteral("="), *map)
        .where(QStringLiteral("pda"), QStringLiteral("="), pda)
        .orderBy(QStringLiteral("line,item,box_number,doc_map"))
        .queryAs<ReceiptTranDetail>(error);
}

QList<std::shared_ptr<ReceiptTranDetail>> ReceiptTranDetail::fetchReceiptTranDetailForReceiptTranDoc(
    const std::shared_ptr<ReceiptTranDoc>& doc)
{
    // A map of 0 counts as missing here, unlike in fetchWithMapAndPda, which refuses only an
    // absent one.
    if (!doc || doc->pda().isEmpty() || doc->doc_pda().isEmpty() || doc->map().value_or(0) == 0
        || doc->doc_map().value_or(0) == 0)
        return {};
    // Both key pairs are needed: the first limits the lines to this receipt, the second to the
    // source document. No error is passed out, so a failed read cannot be told from a document
    // without lines.
    return RecordQuery::initWithModel<ReceiptTranDetail>()
        .where(QStringLiteral("map"), QStringLiteral("="), *doc->map())
        .where(QStringLiteral("pda"), QStringLiteral("="), doc->pda())
        .where(QStringLiteral("doc_map"), QStringLiteral("="), *doc->doc_map())
        .where(QStringLiteral("doc_pda"), QStringLiteral("="), doc->doc_pda())
        .orderBy(QStringLiteral("line,item,box_number,doc_map"))
        .queryAs<ReceiptTranDetail>();
}

QList<std::shared_ptr<ReceiptTranDetail2>> ReceiptTranDetail2::fetchWithMapAndPda(std::optional<qint64> map,
                                                                                  const QString& pda, Error* error)
{
    if (!map || pda.isEmpty())
        return {};
    // Scanned lines carry no source document, so the order ends with the box.
    return RecordQuery::initWithModel<ReceiptTranDetail2>()
        .where(QStringLiteral("map"), QStringLiteral("="), *map)
        .where(QStringLiteral("pda"), QStringLiteral("="), pda)
        .orderBy(QStringLiteral("line,item,box_number"))
        .queryAs<ReceiptTranDetail2>(error);
}
