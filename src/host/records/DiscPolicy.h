#pragma once

#include "db/PersistentRecord.h"

// A discount policy of items. An offer price (`price_type` 1) is marked on the line's price; a policy
// without discount (`no_disc` 1) keeps every discount entry of its lines shut.
class DiscPolicy : public PersistentRecord {
    TAMEIO_RECORD(DiscPolicy)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(price_type, setPrice_type)
    TAMEIO_INT(no_disc, setNo_disc)

    bool isPriceType() const { return price_type().value_or(0) == 1; }
    bool hasNoDisc() const { return no_disc().value_or(0) == 1; }

    // The cached policy of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<DiscPolicy> cachedDiscPolicy(const QString& code);
};
