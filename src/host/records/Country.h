#pragma once

#include "db/PersistentRecord.h"

// A country: its text, nationality and ISO code (`alpha2`).
class Country : public PersistentRecord {
    TAMEIO_RECORD(Country)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(alpha2, setAlpha2)
    TAMEIO_TEXT(nationality, setNationality)

    // The cached country of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Country> cachedCountry(const QString& code);
    // The country's text in the selected language, else its own text, else its code.
    static QString getDescrForCountry(const std::shared_ptr<Country>& country);
    // The same for a code; the code itself when the country is unknown.
    static QString getDescrForCountryCode(const QString& code);
};
