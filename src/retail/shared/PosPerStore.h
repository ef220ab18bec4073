#pragma once

#include "core/Error.h"
#include "db/PersistentRecord.h"

#include <QMap>
#include <QStringList>

class PaywayDoctype;

// The settings of one cash register of a store (synchronised, read only): its name and series, active
// period, whether it is a main register, and how its openings, closings and transfers are booked.
// `reopen_cr_passkey` arrives in clear and is kept as its digest (PasswordDigest): never logged or shown.
class PosPerStore : public PersistentRecord {
    TAMEIO_RECORD(PosPerStore)
public:
    // What the back office tells of a register: its live balance and its initial value. Either is
    // missing when the answer did not give it as a number.
    struct OnlineData {
        std::optional<double> balance;
        std::optional<double> initialValue;
    };

    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(seq, setSeq)
    TAMEIO_DATE(fdateactive, setFdateactive)
    TAMEIO_DATE(tdateactive, setTdateactive)
    TAMEIO_TEXT(open_cr_payway_doctype, setOpen_cr_payway_doctype)
    TAMEIO_TEXT(open_cr_payway, setOpen_cr_payway)
    TAMEIO_TEXT(close_cr_payway_doctype, setClose_cr_payway_doctype)
    TAMEIO_TEXT(close_cr_payway, setClose_cr_payway)
    TAMEIO_TEXT(close_cr_to_cash_register, setClose_cr_to_cash_register)
    TAMEIO_INT(close_cr_req_sign, setClose_cr_req_sign)
    TAMEIO_INT(is_main, setIs_main)
    TAMEIO_INT(view_cash_screen, setView_cash_screen)
    TAMEIO_TEXT(reopen_cr_passkey, setReopen_cr_passkey)
    TAMEIO_NUMBER(initial_value, setInitial_value)
    TAMEIO_INT(initial_value_logic, setInitial_value_logic)
    TAMEIO_TEXT(print_server_url, setPrint_server_url)
    TAMEIO_DATE(dbupddate, setDbupddate)

    QString code() const { return cash_register(); }

    // The stored register; nullptr when there is no such row.
    static std::shared_ptr<PosPerStore> initWithStoreAndCashRegister(const QString& store, const QString& cashRegister);
    // The register from the class's cache, loaded and cached on first use; nullptr (without a database
    // read) when either code is empty, and nullptr, not cached, when there is no row.
    static std::shared_ptr<PosPerStore> cachedPosPerStoreForCashRegister(const QString& store,
                                                                        const QString& cashRegister);
    // The device's own register in the logged-in store.
    static std::shared_ptr<PosPerStore> globalPosPerStore();

    // A reopen passkey that arrived in clear (every back office sends it so, an older version kept it so)
    // becomes its digest. Run on arrival of a packet and at every start; the unlock prompt verifies either.
    static bool digestClearReopenPasskeysWithError(Error* error);

    // The main registers of a store (the logged-in one when `store` is null) active today, by code.
    // An empty store gives none.
    static QList<std::shared_ptr<PosPerStore>> fetchPosPerStore(const QString& store = QString());
    // The logged-in store's registers other than the device's; `view_list_pos` of the payment document
    // type 1 keeps the main registers, 2 the others.
    static QList<std::shared_ptr<PosPerStore>> fetchStorePosPerStoreForTransferTransactionDoctype(
        const std::shared_ptr<PaywayDoctype>& doctype);
    // The logged-in store's registers active today that are not main registers or are the device's own,
    // narrowed by `view_list_pos` as above.
    static QList<std::shared_ptr<PosPerStore>> fetchStorePosPerStoreForTransactionDoctype(
        const std::shared_ptr<PaywayDoctype>& doctype);

    // Calls the back office's balance procedure for the registers and payment-way type. Without a
    // reachable back office, registers or payment-way type it calls nothing and gives no rows, no error.
    static QList<QStringList> executeBalanceCashRegisterProcedureForCashRegisterArrayAndPaywayTypeWithError(
        const QStringList& cashRegisters, const QString& paywayType, Error* error);
    // The procedure's answer by register code: cell "1" the code, "2" the balance, "3" the initial value
    // (both rounded to cents). Empty on an error or without rows.
    static QMap<QString, OnlineData> getOnlineDataForCashRegisterArrayAndPaywayTypeWithError(
        const QStringList& cashRegisters, const QString& paywayType, Error* error);
};
