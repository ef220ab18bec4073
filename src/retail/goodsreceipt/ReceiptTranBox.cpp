/*
 * Binds the box record and its log record to their tables, and reads the boxes of one receipt by
 * its two-part key.
 */
#include "retail/goodsreceipt/ReceiptTranBox.h"

#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(ReceiptTranBox, {.table = "receipt_tran_box", .primaryKey = {"map", "pda", "box_number"},
                                      .logModelClass = &ReceiptTranBoxLog::staticRecordClass})
TAMEIO_DEFINE_RECORD(ReceiptTranBoxLog, {.table = "receipt_tran_box_log", .primaryKey = {"log_id"},
                                         .isAutoIncremented = true, .enableOriginalRecord = false})

QList<std::shared_ptr<ReceiptTranBox>> ReceiptTranBox::fetchWithMapAndPda(std::optional<qint64> map,
                                                                          const QString& pda, Error* error)
{
    // This return leaves `error` untouched, so a caller cannot tell a missing key from a receipt
    // without boxes by the empty list alone.
    if (!map || pda.isEmpty())
        return {};
    return RecordQuery::initWithModel<ReceiptTranBox>()
        .where(QStringLiteral("map"), QStringLiteral("="), *map)
        .where(QStringLiteral("pda"), QStringLiteral("="), pda)
        .orderBy(QStringLiteral("box_number"))
        .queryAs<ReceiptTranBox>(error);
}
