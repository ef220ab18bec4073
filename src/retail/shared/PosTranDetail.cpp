/*
 * Builds, numbers, sums and lists the amount lines of one register opening, which is identified by
 * `map` and `pda`. The typed constructors set type and sign on a line that already has its number.
 * Reads run on the current thread's connection and give a Fetched, so a failed read stays distinct
 * from an empty answer. Without a usable key no query runs and the answer is the one for an
 * opening without lines.
 */
#include "retail/shared/PosTranDetail.h"

#include <QDebug>

TAMEIO_DEFINE_RECORD(PosTranDetail, {.table = "pos_tran_detail",
                                     .primaryKey = {"map", "pda", "line"},
                                     .notNull = {"map", "pda", "line", "type", "sign", "amount"},
                                     .logModelClass = &PosTranDetailLog::staticRecordClass})
TAMEIO_DEFINE_RECORD(PosTranDetailLog, {.table = "pos_tran_detail_log",
                                        .primaryKey = {"log_id"},
                                        .notNull = {"map", "pda", "line", "type", "sign", "amount"}})

namespace {

// A `map` of 0 counts as no key, just like a missing one. The readers dereference `map` only after
// this check has passed.
bool hasKey(std::optional<qint64> map, const QString& pda)
{
    return map && *map != 0 && !pda.isEmpty();
}

Fetched<QList<std::shared_ptr<PosTranDetail>>> fetchLines(std::optional<qint64> map, const QString& pda, bool forEdit)
{
    if (!hasKey(map, pda))
        return Fetched<QList<std::shared_ptr<PosTranDetail>>>::found({});
    QString sql = QStringLiteral("select * from pos_tran_detail where map = ? and pda = ?");
    // Lines of type 4 stay in the list for editing, although the sums count them with the opening
    // amount.
    if (forEdit)
        sql += QStringLiteral(" and type <> 1");
    return DatabaseConnection::forCurrentThread().fetchAs<PosTranDetail>(sql, {*map, pda});
}

} // namespace

std::shared_ptr<PosTranDetail> PosTranDetail::initWithMapAndPda(std::optional<qint64> map, const QString& pda)
{
    // Defaults go first so that they cannot overwrite the key values set after them.
    auto d = create();
    d->applyDefaultValues();
    d->setMap(map);
    d->setPda(pda);
    // Unread, the line stays empty: its save is refused (the line is part of the key) rather than given a
    // number a stored line may hold.
    const auto next = getPosTranDetailNextLineForMapCodeAndPda(map, pda);
    if (next.failed())
        qWarning().noquote() << "register line not numbered:" << next.error().errorMessage() << next.error().detail();
    d->setLine(next.failed() ? std::nullopt : std::optional<qint64>(next.value()));
    return d;
}

std::shared_ptr<PosTranDetail> PosTranDetail::initTyped(std::optional<qint64> map, const QString& pda, Type type,
                                                        qint64 sign)
{
    auto d = initWithMapAndPda(map, pda);
    d->setType(type);
    d->setSign(sign);
    return d;
}

std::shared_ptr<PosTranDetail> PosTranDetail::initForOpenWithMapAndPda(std::optional<qint64> map, const QString& pda)
{
    return initTyped(map, pda, OpenType, 1);
}

std::shared_ptr<PosTranDetail> PosTranDetail::initForCashWithMapAndPda(std::optional<qint64> map, const QString& pda)
{
    return initTyped(map, pda, CashType, 1);
}

std::shared_ptr<PosTranDetail> PosTranDetail::initForTransferWithMapAndPda(std::optional<qint64> map,
                                                                           const QString& pda)
{
    // The sign makes a transfer count against the register: an amount of 30 enters the sums as
    // -30.
    return initTyped(map, pda, TransferType, -1);
}

std::shared_ptr<PosTranDetail> PosTranDetail::initForModifiedCrWithMapAndPda(std::optional<qint64> map,
                                                                             const QString& pda)
{
    // Type 4 is summed together with type 1, so a line with amount 20 raises the initial amount by
    // 20.
    return initTyped(map, pda, ModifiedCrType, 1);
}

Fetched<std::optional<double>> PosTranDetail::getPosTranDetailInitialAmountForMapCodeAndPda(std::optional<qint64> map,
                                                                                   const QString& pda)
{
    return getPosTranDetailSumAmountForMapCodeAndPdaForInitialAmount(map, pda, true);
}

Fetched<std::optional<double>> PosTranDetail::getPosTranDetailRemainingAmountForMapCodeAndPda(std::optional<qint64> map,
                                                                                     const QString& pda)
{
    return getPosTranDetailSumAmountForMapCodeAndPdaForInitialAmount(map, pda, false);
}

Fetched<std::optional<double>> PosTranDetail::getPosTranDetailSumAmountForMapCodeAndPdaForInitialAmount(
    std::optional<qint64> map, const QString& pda, bool initialAmount)
{
    using Sum = Fetched<std::optional<double>>;
    if (!hasKey(map, pda))
        return Sum::found(std::nullopt);
    // Example: the lines open 100, cash 40, transfer 30 and modified 20 have the signs 1, 1, -1
    // and 1. All lines together give 100 + 40 - 30 + 20 = 130; types 1 and 4 alone give 120.
    QString sql = QStringLiteral("select round(sum(pos_tran_detail.amount * pos_tran_detail.sign),2) as sum_amount "
                                 "from pos_tran_detail where pos_tran_detail.map = ? and pos_tran_detail.pda = ?");
    if (initialAmount)
        sql += QStringLiteral(" and pos_tran_detail.type in (1, 4)");
    const Fetched<Rows> rows = DatabaseConnection::forCurrentThread().fetchRows(sql, {*map, pda});
    if (rows.failed())
        return Sum::failure(rows.error());
    const QVariant v = rows.value().isEmpty() ? QVariant() : rows.value().first().value(QStringLiteral("sum_amount"));
    if (!v.isValid() || v.isNull())
        return Sum::found(std::nullopt);
    return Sum::found(v.toDouble());
}

Fetched<Rows> PosTranDetail::getPosTranDetailAmountForAllTypesWithMapcodeAnPda(std::optional<qint64> map,
                                                                              const QString& pda)
{
    if (!hasKey(map, pda))
        return Fetched<Rows>::found({});
    // The inner select turns type 4 into 1 before the grouping, so both end in one row. Open 100,
    // cash 40, transfer 30 and modified 20 give 120 for type 1, 40 for type 2 and -30 for type 3.
    // A type without lines has no row, so callers must not expect all three.
    return DatabaseConnection::forCurrentThread().fetchRows(
        QStringLiteral("select type, SUM(amount) as amount from (select case when type = 4 then 1 else type end "
                       "as type , (sign * amount) as amount from pos_tran_detail where map = ? and pda = ?) uni "
                       "where 1=1 group by type"),
        {*map, pda});
}

Fetched<qint64> PosTranDetail::getPosTranDetailNextLineForMapCodeAndPda(std::optional<qint64> map, const QString& pda)
{
    // An opening without a usable key can have no stored lines, so numbering starts at 1 without a
    // query.
    if (!hasKey(map, pda))
        return Fetched<qint64>::found(1);
    const Fetched<Rows> rows = DatabaseConnection::forCurrentThread().fetchRows(
        QStringLiteral("select max(pos_tran_detail.line) as next_line from pos_tran_detail "
                       "where pos_tran_detail.map = ? and pos_tran_detail.pda = ?"),
        {*map, pda});
    if (rows.failed())
        return Fetched<qint64>::failure(rows.error());
    const QVariant v = rows.value().isEmpty() ? QVariant() : rows.value().first().value(QStringLiteral("next_line"));
    // As with the sum, max over no lines gives a row holding null.
    if (!v.isValid() || v.isNull())
        return Fetched<qint64>::found(1);
    return Fetched<qint64>::found(v.toLongLong() + 1);
}

Fetched<QList<std::shared_ptr<PosTranDetail>>> PosTranDetail::fetchPosTranDetailForEditWithMapAndPda(
    std::optional<qint64> map, const QString& pda)
{
    return fetchLines(map, pda, true);
}

Fetched<QList<std::shared_ptr<PosTranDetail>>> PosTranDetail::fetchPosTranDetailForMapAndPda(std::optional<qint64> map,
                                                                                             const QString& pda)
{
    return fetchLines(map, pda, false);
}
