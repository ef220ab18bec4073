#pragma once

#include "core/Error.h"

#include <QDate>

// The finished documents of a fresh demo device, made once right after the demo packet: per store, the
// cashier on register CR1 rings about eight sales a day, today and the six days before, through the same
// sale object as the till. Their e-invoicing traces are mostly authenticated; in the first store two
// failed requests and one refusal keep their JSON (the resend posts them again) and one incomplete
// document has none. The first store also gets today's history (DemoHistoryDay): an order invoiced, a
// cancelled sale, a tourist's sale, cash movements and a parked sale. TAMEIO_NO_DEMO_DOCUMENTS=1 skips them.
class DemoDocuments {
public:
    // Makes the documents unless the database already holds finished documents. One transaction: all or none.
    // `today` is the day of the device's clock (GlobalMethods::now()) unless given.
    static bool makeDemoDocumentsWithError(Error* error, const QDate& today = QDate());
    // What a fresh demo device gets once its packet is in: the demo printer, the Bluetooth printers' settings,
    // then the documents (TAMEIO_NO_DEMO_DOCUMENTS=1 skips them), their week ending on `today`, the device
    // clock's day when not given. The application's start runs it (DemoDeviceStart).
    static bool prepareFreshDeviceWithError(Error* error, const QDate& today = QDate());
    // A demo device made by a build before the printers prints on the demo printer too.
    static bool upgradeWithError(Error* error);
};
