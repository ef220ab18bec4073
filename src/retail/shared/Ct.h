#pragma once

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

// One money row: a payment of a document, a cash movement of a register or of the store. It counts as
// `value` x `sign` in the register opening `map_tran_pos`.
class Ct : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(Ct)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_TEXT(to_cash_register, setTo_cash_register)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_INT(from_document, setFrom_document)
    TAMEIO_DATE(insdate, setInsdate)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_TEXT(payway_doctype, setPayway_doctype)
    TAMEIO_TEXT(payway, setPayway)
    TAMEIO_INT(sign, setSign)
    TAMEIO_NUMBER(value, setValue)
    TAMEIO_INT(canceled, setCanceled)
    TAMEIO_TEXT(customer, setCustomer)
    TAMEIO_DATE(upddate, setUpddate)
    TAMEIO_TEXT(updpda, setUpdpda)
    TAMEIO_TEXT(upduser, setUpduser)
    TAMEIO_INT(map_tran_pos, setMap_tran_pos)
    TAMEIO_TEXT(notes, setNotes)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // Not columns: filled by the queries' joins or by the payment screen, never written.
    TAMEIO_INT(paywayType, setPaywayType)
    TAMEIO_NUMBER(sumValue, setSumValue)
    TAMEIO_INT(isFromGiftCard, setIsFromGiftCard)
    void setPaywayDescr(const QString& descr);
    // The text of the payment way: the one held; else, held from then on, the cached payment way's
    // description, or the payment-way code when the cache does not know it.
    QString paywayDescr();

    // A new row of the device's register in the active opening (null `map_tran_pos` when none is
    // active), dated on the working date, not from a document, not cancelled, marked for insertion.
    // Line, payment document type, payment way, sign, value and customer are the maker's.
    void applyDefaultValues() override;

    // The rows of a document of the logged-in store, cancelled ones too, with "isFromGiftCard" ("1" for a
    // gift-card payment way, else null), "paywayType" and "paywayDescr". Empty for a null or zero map
    // or an empty pda.
    static Fetched<QList<std::shared_ptr<Ct>>> fetchCtWithDescriptionsForDtMapAndPda(std::optional<qint64> map,
                                                                                    const QString& pda);
    // The rows of a document or movement of the logged-in store, by line.
    static Fetched<QList<std::shared_ptr<Ct>>> fetchCtForMapAndPda(std::optional<qint64> map, const QString& pda);
    // The rows of a movement of any store (a register amount line's `map_ct` / `pda_ct`).
    static Fetched<QList<std::shared_ptr<Ct>>> fetchCtForPosTranMasterMapAndPosTranMasterPda(std::optional<qint64> map,
                                                                                            const QString& pda);
    // The one condition (on a row aliased `ct`) under which a payment row counts in a register's sums:
    // it is a row of a finished document or a movement of the register itself, never a row that an
    // unfinished (open or parked) document saved at the payment screen. Those are deleted with their
    // document when the register closes, so counting them would state cash that is not there.
    static QString countsInRegisterCondition();
    // Per payment way, what the opening's uncancelled rows of the device's register moved, leaving out
    // the rows an amount line of the opening points at: rows with "code", "paywayType", "paywayDescr" and
    // "sumValue" (rounded to cents).
    static Fetched<Rows> fetchCashRegisterPaywaysAmountForMap(std::optional<qint64> posTranMasterMap);
    // The statement behind it (language, store, register and opening bound), for reading its plan.
    static QString cashRegisterPaywaysStatement();
    // What the cancellations of an opening booked back to cards. The card terminal takes sales only: each of
    // these was (or still is to be) refunded on the terminal by hand, so the closing lists it beside the
    // card totals. 0 without any.
    static Fetched<double> cardRefundsByHandForMap(std::optional<qint64> posTranMasterMap);
    // The card payments among `rows` (payment ways of the card type), as a positive amount.
    static double cardValueOfRows(const QList<std::shared_ptr<Ct>>& rows);
    // The uncancelled rows of a document of the device in the logged-in store.
    static Fetched<QList<std::shared_ptr<Ct>>> fetchCtForDtMap(std::optional<qint64> map);
    // The uncancelled cash rows of the device's register in an opening that count in its sums.
    static Fetched<QList<std::shared_ptr<Ct>>> fetchCtForCloseCashRegisterPosTranMasterMap(
        std::optional<qint64> posTranMasterMap);
};

class CtLog : public Ct {
    TAMEIO_FETCHED_RECORD(CtLog)
};

// A payment row of a parked document, kept in ct_temp beside its temporary header: it reaches `ct` only
// in the transaction that finishes the document. Same columns as `Ct`; no change log.
class CtTemp : public Ct {
    TAMEIO_FETCHED_RECORD(CtTemp)
public:
    // A copy of `row` for ct_temp, marked for insertion.
    static std::shared_ptr<CtTemp> copyOf(const Ct& row);
    // A copy of a kept row for ct, marked for insertion (the finishing transaction writes it).
    std::shared_ptr<Ct> finishedCopy() const;
    // The kept rows of a parked document, by line.
    static Fetched<QList<std::shared_ptr<CtTemp>>> fetchForMapAndPda(std::optional<qint64> map, const QString& pda);
};
