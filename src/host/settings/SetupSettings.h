#pragma once

#include "core/Error.h"

#include <QVariantList>

// The device's setup kept at the back office: the printer list is sent with POST <BackOfficeUrl>/settings/printers
// and read back with GET on the same address, one list per device (?pda=<device>). Blocking: call it
// off the GUI thread.
class SetupSettings {
public:
    static bool sendPrinterSettings(const QVariantList& printers, Error* error);
    // The list kept for the device (empty when none); an error when the back office cannot be reached or
    // answers something that is not a list.
    static QVariantList getPrinterSettingsWithError(Error* error);
};
