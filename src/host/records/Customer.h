#pragma once

#include "db/PersistentRecord.h"

class Club;

// A customer. `afm` is the VAT number, `doy` the tax office code, `country` a country code.
class Customer : public PersistentRecord {
    TAMEIO_RECORD(Customer)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(fname, setFname)
    TAMEIO_TEXT(lname, setLname)
    TAMEIO_TEXT(address, setAddress)
    TAMEIO_TEXT(address_nr, setAddress_nr)
    TAMEIO_TEXT(city, setCity)
    TAMEIO_TEXT(area, setArea)
    TAMEIO_TEXT(zip, setZip)
    TAMEIO_TEXT(country, setCountry)
    TAMEIO_TEXT(phone1, setPhone1)
    TAMEIO_TEXT(mobile, setMobile)
    TAMEIO_TEXT(email, setEmail)
    TAMEIO_TEXT(afm, setAfm)
    TAMEIO_TEXT(doy, setDoy)
    TAMEIO_TEXT(occupation, setOccupation)
    TAMEIO_TEXT(passport, setPassport)
    TAMEIO_INT(active, setActive)

    // The logged-in store's default customer (its `def_customer`); empty when it names none.
    static QString defCustomerCode();
    // The cached customer of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Customer> cachedCustomerForCode(const QString& code);
    // Puts a customer record of a sale into the cache in place of the cached one of its code.
    static void cacheSalesCustomerModel(const std::shared_ptr<Customer>& customer);

    // First and last name, those present; the code when the customer has neither.
    QString getCustomerDescr() const;

    // The loyalty club the customer is known by on this device (a sale's card), held in memory only:
    // the customer table has no club. A copy of the record does not carry it; copy it with the record.
    std::shared_ptr<Club> mainClub() const { return m_mainClub; }
    void setMainClub(const std::shared_ptr<Club>& club) { m_mainClub = club; }

private:
    std::shared_ptr<Club> m_mainClub;
};
