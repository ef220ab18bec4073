#pragma once

#include "db/PersistentRecord.h"

// A tax office (customer.doy, company.doy); synchronised master data, read only.
class Doy : public PersistentRecord {
    TAMEIO_RECORD(Doy)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)

    // The text of a tax office code; empty for an empty or unknown code.
    static QString getDescrForDoyCode(const QString& code);
};
