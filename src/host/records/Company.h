#pragma once

#include "db/PersistentRecord.h"

// A company owning stores (`store.company`): its names, address, VAT number and tax office as printed
// on fiscal documents, its registered name for the e-invoicing platform and its country (synchronised
// master data, read only).
class Company : public PersistentRecord {
    TAMEIO_RECORD(Company)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(fulldescr, setFulldescr)
    TAMEIO_TEXT(profession, setProfession)
    TAMEIO_TEXT(address, setAddress)
    TAMEIO_TEXT(zip, setZip)
    TAMEIO_TEXT(city, setCity)
    TAMEIO_TEXT(phone1, setPhone1)
    TAMEIO_TEXT(phone2, setPhone2)
    TAMEIO_TEXT(afm, setAfm)
    TAMEIO_TEXT(doy, setDoy)
    TAMEIO_TEXT(freetext1, setFreetext1)
    TAMEIO_TEXT(freetext2, setFreetext2)
    TAMEIO_TEXT(freetext3, setFreetext3)
    TAMEIO_TEXT(mydata_official_descr, setMydata_official_descr)
    TAMEIO_TEXT(country, setCountry)

    // The cached company of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Company> cachedCompanyForCode(const QString& code);
    // "address, zip city": the parts present, in that order.
    QString getFullAddress() const;
    // The free texts present, one a line.
    QString getCombinedFreeTexts() const;
};
