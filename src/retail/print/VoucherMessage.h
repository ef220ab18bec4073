#pragma once

#include "db/PersistentRecord.h"

// A text printed on the store's vouchers (HTML), named by the voucher scenario; synchronised, read only.
class VoucherMessage : public PersistentRecord {
    TAMEIO_RECORD(VoucherMessage)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)

    // The messages of a code (none for an empty or unknown code).
    static QList<std::shared_ptr<VoucherMessage>> fetchVoucherMessageForCode(const QString& code);
};
