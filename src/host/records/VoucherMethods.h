#pragma once

#include "core/Error.h"

// Issued vouchers (gift vouchers handed out by a sale).
class VoucherMethods {
public:
    // Deletes the device's issued vouchers whose sale was never completed. True when nothing is left to
    // delete; the error stays empty then.
    static bool deleteUncompletedIssuedVouchersWithError(Error* error);
};
