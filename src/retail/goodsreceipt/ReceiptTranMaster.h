#pragma once

#include "db/PersistentRecord.h"

// One goods receipt. `is_closed` 1 once completed; the links name the receipt and difference documents
// made at completion.
class ReceiptTranMaster : public PersistentRecord {
    TAMEIO_RECORD(ReceiptTranMaster)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(insdate, setInsdate)
    TAMEIO_TEXT(notes, setNotes)
    TAMEIO_DATE(startdate, setStartdate)
    TAMEIO_DATE(finishdate, setFinishdate)
    TAMEIO_TEXT(upduser, setUpduser)
    TAMEIO_DATE(upddate, setUpddate)
    TAMEIO_INT(is_closed, setIs_closed)
    TAMEIO_INT(map_difference, setMap_difference)
    TAMEIO_TEXT(pda_difference, setPda_difference)
    TAMEIO_INT(map_receipt, setMap_receipt)
    TAMEIO_TEXT(pda_receipt, setPda_receipt)
    TAMEIO_TEXT(receipt_policy, setReceipt_policy)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // A new open receipt of the device, store and user: a fresh `map`, the working date as `insdate`,
    // started now. The caller sets the policy.
    void applyDefaultValues() override;

    // Its policy is of type 1 (against back-office documents); false for an unknown policy.
    bool isFromDocs() const;
    bool isClosed() const { return is_closed().value_or(0) != 0; }
};

class ReceiptTranMasterLog : public ReceiptTranMaster {
    TAMEIO_RECORD(ReceiptTranMasterLog)
};
