#pragma once

#include "core/Error.h"

// The demo device's printers: the network printer among the demo peers (ipp://localhost:18631/ipp/print),
// printing every receipt, invoice, voucher and card form, and the demo web print server
// (http://127.0.0.1:18632/print) for the forms laid out by the server, so that the demo prints without any
// set-up.
class DemoPrinter {
public:
    static constexpr const char* kUrl = "ipp://localhost:18631/ipp/print";
    static constexpr const char* kPrintServerUrl = "http://127.0.0.1:18632/print";
    // Adds it to the device's printer list when that list is empty (a user's own printers stay alone).
    static bool addWhenNoPrinterWithError(Error* error);
};
