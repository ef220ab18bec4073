#pragma once

#include "core/Error.h"

#include <QList>

#include <memory>

class VoucherTran;

// Issued vouchers (gift vouchers handed out by a sale).
class VoucherMethods {
public:
    // Records the vouchers as printed (`printed` 1), all in one transaction. On failure nothing is marked,
    // in memory or in the database, and the error says why. An empty list does nothing.
    static bool didPrintedVouchersWithError(const QList<std::shared_ptr<VoucherTran>>& vouchers, Error* error);
    // Deletes the device's issued vouchers whose sale was never completed: issued rows of documents still
    // being entered whose header is gone. True when nothing is left to delete; the error stays empty then.
    static bool deleteUncompletedIssuedVouchersWithError(Error* error);
};
