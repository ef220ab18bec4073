#pragma once

#include "db/PersistentRecord.h"

// A VAT category of items; `code` is the e-invoicing platform's category number, `vat_perc` its rate.
class VatCategory : public PersistentRecord {
    TAMEIO_RECORD(VatCategory)
public:
    TAMEIO_INT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_NUMBER(vat_perc, setVat_perc)
    TAMEIO_TEXT(mydata_descr, setMydata_descr)

    // The cached category of a code; nullptr for an unknown one.
    static std::shared_ptr<VatCategory> cachedVatCategory(std::optional<qint64> code);
};
