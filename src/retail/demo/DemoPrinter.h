#pragma once

#include "core/Error.h"

// The demo device's printer: the network printer among the demo peers (ipp://localhost:18631/ipp/print),
// printing every receipt, invoice, voucher and card form, so that the demo prints without any set-up.
class DemoPrinter {
public:
    static constexpr const char* kUrl = "ipp://localhost:18631/ipp/print";
    // Adds it to the device's printer list when that list is empty (a user's own printers stay alone).
    static bool addWhenNoPrinterWithError(Error* error);
};
