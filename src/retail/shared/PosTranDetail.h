#pragma once

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

// An amount line of a register opening. The amount is unsigned; it counts as `amount` x `sign`.
class PosTranDetail : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(PosTranDetail)
public:
    enum Type { OpenType = 1, CashType = 2, TransferType = 3, ModifiedCrType = 4 };

    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_INT(type, setType)
    TAMEIO_INT(sign, setSign)
    TAMEIO_NUMBER(amount, setAmount)
    TAMEIO_INT(map_ct, setMap_ct)
    TAMEIO_TEXT(pda_ct, setPda_ct)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // A new line of the opening, numbered after its stored lines (no line while they cannot be read: its
    // save is then refused). Marking it for insertion and its amount are the caller's.
    static std::shared_ptr<PosTranDetail> initWithMapAndPda(std::optional<qint64> map, const QString& pda);
    static std::shared_ptr<PosTranDetail> initForOpenWithMapAndPda(std::optional<qint64> map, const QString& pda);
    static std::shared_ptr<PosTranDetail> initForCashWithMapAndPda(std::optional<qint64> map, const QString& pda);
    static std::shared_ptr<PosTranDetail> initForTransferWithMapAndPda(std::optional<qint64> map,
                                                                       const QString& pda);
    static std::shared_ptr<PosTranDetail> initForModifiedCrWithMapAndPda(std::optional<qint64> map,
                                                                         const QString& pda);

    // Signed sums rounded to cents: of the opening-amount lines (types 1 and 4), of all lines. Nothing
    // (not 0) when the opening has no line of the kind summed.
    static Fetched<std::optional<double>> getPosTranDetailInitialAmountForMapCodeAndPda(std::optional<qint64> map,
                                                                                        const QString& pda);
    static Fetched<std::optional<double>> getPosTranDetailRemainingAmountForMapCodeAndPda(std::optional<qint64> map,
                                                                                          const QString& pda);
    static Fetched<std::optional<double>> getPosTranDetailSumAmountForMapCodeAndPdaForInitialAmount(
        std::optional<qint64> map, const QString& pda, bool initialAmount);
    // Unrounded signed sums per type, type 4 counted as 1: rows with "type" and "amount".
    static Fetched<Rows> getPosTranDetailAmountForAllTypesWithMapcodeAnPda(std::optional<qint64> map, const QString& pda);
    // The highest stored line of the opening + 1, or 1.
    static Fetched<qint64> getPosTranDetailNextLineForMapCodeAndPda(std::optional<qint64> map, const QString& pda);
    // All lines but the opening amount; all lines.
    static Fetched<QList<std::shared_ptr<PosTranDetail>>> fetchPosTranDetailForEditWithMapAndPda(
        std::optional<qint64> map, const QString& pda);
    static Fetched<QList<std::shared_ptr<PosTranDetail>>> fetchPosTranDetailForMapAndPda(std::optional<qint64> map,
                                                                                         const QString& pda);

private:
    static std::shared_ptr<PosTranDetail> initTyped(std::optional<qint64> map, const QString& pda, Type type,
                                                    qint64 sign);
};

class PosTranDetailLog : public PosTranDetail {
    TAMEIO_FETCHED_RECORD(PosTranDetailLog)
};
