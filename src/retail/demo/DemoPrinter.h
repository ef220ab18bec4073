#pragma once

#include "core/Error.h"

// The demo device's printers: the network printer among the demo peers (ipp://localhost:18631/ipp/print),
// printing every receipt, invoice, voucher and card form, and the demo web print server
// (http://127.0.0.1:18632/print) for the forms laid out by the server, so that the demo prints without any
// set-up; and the demo print assistant of Bluetooth receipt printers (http://127.0.0.1:18633/print) with one
// such printer among the device's stand-in accessories, to add from the printer setup.
class DemoPrinter {
public:
    static constexpr const char* kUrl = "ipp://localhost:18631/ipp/print";
    static constexpr const char* kPrintServerUrl = "http://127.0.0.1:18632/print";
    static constexpr const char* kPrintAssistantUrl = "http://127.0.0.1:18633/print";
    static constexpr const char* kBluetoothAccessory = "EPSON/Tameio demo BT";
    // Adds it to the device's printer list when that list is empty (a user's own printers stay alone).
    static bool addWhenNoPrinterWithError(Error* error);
    // Names the demo print assistant and the demo Bluetooth printer in the settings, each only when the
    // settings name none.
    static bool applyBluetoothSettingsWithError(Error* error);
};
