#pragma once

#include "db/PersistentRecord.h"

class PosTranMaster;

// The signature drawn when an opening was closed: one row per opening, keyed by the opening's key.
class PosTranMasterSignature : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(PosTranMasterSignature)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_DATA(signature, setSignature)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // A new row without an image, marked for insertion.
    void applyDefaultValues() override;

    // The stored signature of an opening; nullptr when there is none.
    static Fetched<std::shared_ptr<PosTranMasterSignature>> initWithMapAndPda(std::optional<qint64> map,
                                                                              const QString& pda);
    // A new row for the opening (its key taken from it when given).
    static std::shared_ptr<PosTranMasterSignature> initWithPosTranMaster(
        const std::shared_ptr<PosTranMaster>& posTranMaster);
};

class PosTranMasterSignatureLog : public PosTranMasterSignature {
    TAMEIO_FETCHED_RECORD(PosTranMasterSignatureLog)
};
