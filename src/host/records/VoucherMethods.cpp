#include "records/VoucherMethods.h"

#include "db/DatabaseConnection.h"
#include "records/VoucherTran.h"

bool VoucherMethods::didPrintedVouchersWithError(const QList<std::shared_ptr<VoucherTran>>& vouchers, Error* error)
{
    setError(error, Error());
    RecordList changed;
    QList<std::optional<qint64>> before;
    for (const auto& voucher : vouchers) {
        if (!voucher || voucher->printed().value_or(0) == 1 || changed.contains(voucher))
            continue;
        before << voucher->printed();
        voucher->setPrinted(1);
        voucher->prepareUpdate();
        changed << voucher;
    }
    if (changed.isEmpty())
        return true;
    if (PersistentRecord::saveModelsArray(changed, error))
        return true;
    // The mark was not kept: memory goes back to what the database holds.
    for (qsizetype i = 0; i < changed.size(); ++i)
        std::static_pointer_cast<VoucherTran>(changed[i])->setPrinted(before[i]);
    return false;
}

bool VoucherMethods::deleteUncompletedIssuedVouchersWithError(Error* error)
{
    setError(error, Error());
    // A finished document moves its vouchers to voucher_tran with its header in one transaction, so an
    // issued row still in the temporary table without a temporary header belongs to no sale any more.
    DatabaseConnection& db = DatabaseConnection::appDBConnection();
    return db.execute(QStringLiteral("DELETE FROM voucher_tran_temp WHERE sign = 1 AND NOT EXISTS (SELECT 1 FROM "
                                     "dt_temp WHERE dt_temp.map = voucher_tran_temp.map AND dt_temp.pda = "
                                     "voucher_tran_temp.pda)"),
                      {}, error)
        >= 0;
}
