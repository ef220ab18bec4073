#pragma once

#include "db/PersistentRecord.h"

// One register opening of the device, from opening to closing. `status`: 1 closed successfully, 2 closed
// with doubt; `has_sign` 1 once a closing signature is stored.
class PosTranMaster : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(PosTranMaster)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(start, setStart)
    TAMEIO_DATE(finish, setFinish)
    TAMEIO_INT(closed, setClosed)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(upddate, setUpddate)
    TAMEIO_TEXT(upduser, setUpduser)
    TAMEIO_TEXT(updpda, setUpdpda)
    TAMEIO_INT(status, setStatus)
    TAMEIO_TEXT(notes, setNotes)
    TAMEIO_INT(has_sign, setHas_sign)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // A new open opening of the device's register: fresh `map`, `closed` 0, `status` 1, `has_sign` 0.
    // The caller sets `start`.
    void applyDefaultValues() override;

    // The stored opening of that key; nullptr when there is no such row.
    static Fetched<std::shared_ptr<PosTranMaster>> initWithMapAndPda(std::optional<qint64> map, const QString& pda);

    bool isOpened() const;
    // Marks the opening closed now; saving is the caller's.
    void preparePosTranMasterToClose();

    // An independent record in the same state (stored or new, with the same remembered values).
    std::shared_ptr<PosTranMaster> copy() const;

    // The device's open opening of its store and register (the newest by `start`), or nullptr.
    // `store` instead of the session's (a login's, before the session takes it).
    static Fetched<std::shared_ptr<PosTranMaster>> fetchOpenedStorePosTranMaster(const QString& store = {});
    // The device's closed openings of its store and register, newest `curdate` first, at most 5.
    static Fetched<QList<std::shared_ptr<PosTranMaster>>> fetchLastClosedStorePosTranMaster();
    // Closed without the signature the register's settings require (`close_cr_req_sign` 1). Such a closing
    // outlives a restart of the application: it is still to be signed before the register opens again.
    bool isAwaitingSignature() const;
    // The device's latest closing when it is awaiting its signature, else nullptr.
    static Fetched<std::shared_ptr<PosTranMaster>> fetchClosingAwaitingSignature();
};

class PosTranMasterLog : public PosTranMaster {
    TAMEIO_FETCHED_RECORD(PosTranMasterLog)
};
