/*
 * Maps a receipt's source documents and their log to tables and reads those of one receipt. The
 * fetch joins `document` to build `doctype`, which both definitions list as a column their table
 * lacks. New records start with `synchronized` at 0.
 */
#include "retail/goodsreceipt/ReceiptTranDoc.h"

#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(ReceiptTranDoc, {.table = "receipt_tran_doc", .primaryKey = {"map", "pda", "line"},
                                      .notNull = {"map", "pda", "line", "doccode", "doc_map", "doc_pda",
                                                  "doc_insdate", "synchronized"},
                                      .logModelClass = &ReceiptTranDocLog::staticRecordClass,
                                      .columnsThatExistInModelButNotInDatabase = {"doctype"}})
TAMEIO_DEFINE_RECORD(ReceiptTranDocLog, {.table = "receipt_tran_doc_log", .primaryKey = {"log_id"},
                                         .isAutoIncremented = true, .enableOriginalRecord = false,
                                         .columnsThatExistInModelButNotInDatabase = {"doctype"}})

void ReceiptTranDoc::applyDefaultValues()
{
    PersistentRecord::applyDefaultValues();
    // The column is declared not null, so a new record needs a value here.
    setSynchronized(0);
}

// The inner join drops rows whose code is not in `document`. The left join keeps those without a
// description in the user's language, which fall back to `document.descr`: code A1 described as
// Order gives "A1-Order".
QList<std::shared_ptr<ReceiptTranDoc>> ReceiptTranDoc::fetchWithMapAndPda(std::optional<qint64> map,
                                                                          const QString& pda, Error* error)
{
    // Half a key finds nothing and leaves `error` untouched.
    if (!map || pda.isEmpty())
        return {};
    // Ordered by line so that "the last source document" is always the same one.
    return DatabaseConnection::forCurrentThread().queryAs<ReceiptTranDoc>(
        QStringLiteral("SELECT receipt_tran_doc.*, "
                       "document.code || '-' || ifnull(document_lang_descr.descr, document.descr) AS doctype "
                       "FROM receipt_tran_doc INNER JOIN document ON document.code = receipt_tran_doc.doccode "
                       "LEFT JOIN document_lang_descr ON document_lang_descr.code = document.code "
                       "AND document_lang_descr.language = ? "
                       "WHERE receipt_tran_doc.map = ? AND receipt_tran_doc.pda = ? ORDER BY receipt_tran_doc.line"),
        {SettingsBundle::languageSelection(), *map, pda}, error);
}
