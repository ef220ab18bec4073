#pragma once

#include "db/PersistentRecord.h"

// The text printed on vouchers (HTML), named by a voucher scenario's `voucher_message`; synchronised,
// read only.
class VoucherMessage : public PersistentRecord {
    TAMEIO_RECORD(VoucherMessage)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)

    // The messages of a code (at most one); empty for an empty or unknown code.
    static QList<std::shared_ptr<VoucherMessage>> fetchVoucherMessageForCode(const QString& code,
                                                                             Error* error = nullptr);
};
