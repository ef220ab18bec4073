/*
 * Maps the signature drawn at a register closing, and its log, to their tables, and gives the two
 * ways to get a signature record. One looks up the stored row by the opening's map and pda, the
 * other starts a new row that takes its key from the opening.
 */
#include "retail/shared/PosTranMasterSignature.h"

#include "retail/shared/PosTranMaster.h"

TAMEIO_DEFINE_RECORD(PosTranMasterSignature, {.table = "pos_tran_master_signature",
                                              .primaryKey = {"map", "pda"},
                                              .logModelClass = &PosTranMasterSignatureLog::staticRecordClass,
                                              .enableOriginalRecord = true})
TAMEIO_DEFINE_RECORD(PosTranMasterSignatureLog, {.table = "pos_tran_master_signature_log",
                                                 .primaryKey = {"log_id"},
                                                 .isAutoIncremented = true,
                                                 .enableOriginalRecord = false})

void PosTranMasterSignature::applyDefaultValues()
{
    PersistentRecord::applyDefaultValues();
    setSignature(QByteArray());
    prepareInsert();
}

Fetched<std::shared_ptr<PosTranMasterSignature>> PosTranMasterSignature::initWithMapAndPda(std::optional<qint64> map,
                                                                                           const QString& pda)
{
    // An incomplete key is answered without a query, as a finished lookup that found nothing.
    if (!map || *map == 0 || pda.isEmpty())
        return Fetched<std::shared_ptr<PosTranMasterSignature>>::found(nullptr);
    return fetchWithKey({*map, pda});
}

std::shared_ptr<PosTranMasterSignature> PosTranMasterSignature::initWithPosTranMaster(
    const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    auto s = initWithDefaultValues();
    // Without an opening the row is returned with no key taken over, so the caller has to set map
    // and pda, its primary key, before saving.
    if (posTranMaster) {
        s->setMap(posTranMaster->map());
        s->setPda(posTranMaster->pda());
    }
    return s;
}
