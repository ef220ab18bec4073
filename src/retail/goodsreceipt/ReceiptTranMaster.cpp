/*
 * Defines the receipt header record with its log, fills in the start values of a new receipt and
 * tells from its policy whether it works against documents.
 */
#include "retail/goodsreceipt/ReceiptTranMaster.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalMethods.h"
#include "db/DatedRecords.h"
#include "retail/shared/ReceiptPolicy.h"

#define RECEIPT_TRAN_MASTER_NOT_NULL .notNull = {"map", "pda", "store", "iuser", "insdate", "startdate", "is_closed"}
TAMEIO_DEFINE_RECORD(ReceiptTranMaster, {.table = "receipt_tran_master", .primaryKey = {"map", "pda"},
                                         RECEIPT_TRAN_MASTER_NOT_NULL,
                                         .logModelClass = &ReceiptTranMasterLog::staticRecordClass,
                                         .datedColumns = {"startdate", "finishdate"}})
TAMEIO_DATED_RECORD(ReceiptTranMaster)
TAMEIO_DEFINE_RECORD(ReceiptTranMasterLog, {.table = "receipt_tran_master_log", .primaryKey = {"log_id"},
                                            .isAutoIncremented = true, .enableOriginalRecord = false})

void ReceiptTranMaster::applyDefaultValues()
{
    // The base defaults go in first, so that the values set below have the last word.
    PersistentRecord::applyDefaultValues();
    setMap(GlobalMethods::keydate());
    // The working date and the clock are separate sources, so insdate and startdate can fall on
    // different days.
    setInsdate(GlobalsDelegateObject::activeStartDate());
    setStartdate(GlobalMethods::now());
    setIs_closed(0);
    prepareInsert();
}

bool ReceiptTranMaster::isFromDocs() const
{
    // The policy is looked up by code on each call, so the answer follows a changed
    // receipt_policy.
    const auto policy = ReceiptPolicy::cachedReceiptPolicyForCode(receipt_policy());
    return policy && policy->isFromDocuments();
}
