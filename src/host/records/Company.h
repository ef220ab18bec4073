#pragma once

#include "db/PersistentRecord.h"

// A company owning stores (`store.company`): its registered name for the e-invoicing platform and its
// country (synchronised master data, read only).
class Company : public PersistentRecord {
    TAMEIO_RECORD(Company)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(mydata_official_descr, setMydata_official_descr)
    TAMEIO_TEXT(country, setCountry)

    // The cached company of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Company> cachedCompanyForCode(const QString& code);
};
