#pragma once

#include "db/PersistentRecord.h"

// A service a gift-card row names (`GiftcardTran::service`); synchronised master data, read only.
class Service : public PersistentRecord {
    TAMEIO_RECORD(Service)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(active, setActive)

    // The cached service of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Service> cachedService(const QString& code);
};
