/*
 * Stores voucher rows, works out what a voucher is worth, makes codes for issued vouchers and
 * tells whether a code can still be redeemed. Issuing and redeeming leave separate rows sharing
 * `code2`, and the checks here work by finding the row of the right `sign`. A look-up by code
 * first finds the issued row, then tests its dates, and only then asks for a redeeming row.
 */
#include "records/VoucherTran.h"

#include "db/DatabaseConnection.h"
#include "db/DatedRecords.h"
#include "records/TransactionPricing.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>

TAMEIO_DEFINE_RECORD(VoucherTran, {.table = "voucher_tran",
                                   .primaryKey = {"map", "pda", "line"},
                                   .notNull = {"map", "pda", "line", "sign"},
                                   .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(VoucherTran)
TAMEIO_DEFINE_RECORD(VoucherTranTemp, {.table = "voucher_tran_temp",
                                       .primaryKey = {"map", "pda", "line"},
                                       .notNull = {"map", "pda", "line", "sign"}})

using namespace TransactionPricing;

std::shared_ptr<VoucherTran> VoucherTran::copyAs(const RecordClass& cls) const
{
    // The cast is unchecked, so `cls` must make a VoucherTran or a class derived from it, as
    // VoucherTranTemp is.
    auto c = std::static_pointer_cast<VoucherTran>(cls.make());
    c->copyAllFromModel(*this);
    c->prepareInsert();
    return c;
}

qint64 VoucherTran::discountCentsForLineValue(qint64 lineValueCents) const
{
    qint64 d = 0;
    // A missing type counts as a fixed value. The percentage is scaled by 100, hence the division
    // by 10000: 12.5 % of 2000 cents is 2000 * 1250 / 10000 = 250. The product is formed in 128
    // bits so that a large line value cannot overflow it.
    if (type_of_calc().value_or(Value) == Percent)
        d = divideRounded(__int128(lineValueCents) * toScaled(pcnt_value().value_or(0), 2), 10000);
    else
        d = toCents(value().value_or(0));
    // The upper bound is raised to 0 for negative lines, because std::clamp needs its low bound
    // not above its high one; such lines get no discount.
    return std::clamp<qint64>(d, 0, std::max<qint64>(0, lineValueCents));
}

bool VoucherTran::isValidCode(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_./-]{1,30}$"));
    return pattern.match(code).hasMatch();
}

QString VoucherTran::issuedCodeForDocument(const QString& pda, qint64 map)
{
    // A device code of our own making carries 32 random bits: they are the device's digits as they stand.
    // Any other device code gives 32 bits of its hash.
    static const QRegularExpression generated(QStringLiteral("^PDA-([0-9A-Fa-f]{8})$"));
    quint32 device = 0;
    if (const auto match = generated.match(pda); match.hasMatch()) {
        device = match.captured(1).toUInt(nullptr, 16);
    } else {
        const QByteArray hash = QCryptographicHash::hash(pda.toUtf8(), QCryptographicHash::Sha1);
        // The first four hash bytes are joined with the highest first; quint8 keeps a negative
        // char from filling the upper bits with ones.
        for (int i = 0; i < 4; ++i)
            device = (device << 8) | quint8(hash.at(i));
    }
    // Ten digits hold the largest 32-bit number, 4294967295, so the device part has a fixed width.
    // Map 42 on a device with digits 0000000A gives 42 followed by 0000000010.
    return QStringLiteral("%1%2").arg(map).arg(device, 10, 10, QLatin1Char('0'));
}

std::shared_ptr<VoucherTran> VoucherTran::issuedVoucherForCode(const QString& code2, const QDate& day, Status* status,
                                                               Error* error)
{
    auto answer = [status](Status s) {
        if (status)
            *status = s;
    };
    // Set before the query, so that a return without a voucher leaves Unknown.
    answer(Unknown);
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const auto issued = db.queryAs<VoucherTran>(
        QStringLiteral("SELECT * FROM voucher_tran WHERE code2 = ? AND sign = 1 AND canceled = 0 LIMIT 1"), {code2},
        error);
    if (issued.isEmpty())
        return nullptr;
    const auto voucher = issued.first();
    const QString today = day.toString(Qt::ISODate);
    // Both limits are inclusive and an empty one is no limit. ISO dates sort as text, and the
    // first ten characters drop any time of day. The dates come first, so a voucher both expired
    // and redeemed is answered as Expired.
    if (!voucher->fdate_redeem().isEmpty() && today < voucher->fdate_redeem().left(10))
        answer(NotYetValid);
    else if (!voucher->tdate_redeem().isEmpty() && today > voucher->tdate_redeem().left(10))
        answer(Expired);
    else if (isRedeemedCode(code2, error))
        answer(AlreadyRedeemed);
    else
        answer(Redeemable);
    return voucher;
}

bool VoucherTran::isRedeemedCode(const QString& code2, Error* error)
{
    // Rows in voucher_tran_temp are not looked at, so a redemption in a parked document does not
    // count yet.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    return !db.query(QStringLiteral("SELECT 1 AS found FROM voucher_tran WHERE code2 = ? AND sign = -1 "
                                    "AND canceled = 0 LIMIT 1"),
                     {code2}, error)
                .isEmpty();
}
