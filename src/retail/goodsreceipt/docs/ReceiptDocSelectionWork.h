#pragma once

#include "concurrent/BackgroundWorkResult.h"
#include "core/Error.h"
#include "db/PersistentRecord.h"
#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"

#include <QObject>
#include <QVariantMap>

#include <functional>

// The back-office work of a new receipt, each step whole on a pool thread (its own database connection,
// closed at the end) with the answer handed to `context`'s thread. The remote calls are bounded by
// "BackOfficeTimeoutSeconds".
namespace ReceiptDocSelectionWork {

struct DocListResult {
    ReceiptDocSelectionObjects documents;
    Error error;
};
struct ReceiptModelsResult {
    // The header first, then each document's source-document record, lines and boxes; one box per number.
    RecordList records;
    Error error;
};

// The list of the criteria's policy and dates, run on the calling thread.
DocListResult loadDocList(const QVariantMap& criteria);
// The records of one new receipt made from the chosen documents in their order; an error on any of
// them gives no records at all.
ReceiptModelsResult buildReceiptModels(const ReceiptDocSelectionObjects& chosen);

// The same on a pool thread; `done` runs on `context`'s thread unless `context` is gone by then (with
// the failure of a step that threw, or its cancellation at the quit).
void loadDocListAsync(const QVariantMap& criteria, QObject* context,
                      std::function<void(BackgroundResult<DocListResult>)> done);
void buildReceiptModelsAsync(const ReceiptDocSelectionObjects& chosen, QObject* context,
                             std::function<void(BackgroundResult<ReceiptModelsResult>)> done);

} // namespace ReceiptDocSelectionWork
