#pragma once

#include "db/PersistentRecord.h"

// A unit of measure of items (`item.measure`) with the e-invoicing platform's unit code (synchronised).
class Measure : public PersistentRecord {
    TAMEIO_RECORD(Measure)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(mydata_code, setMydata_code)

    // The cached unit of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Measure> cachedMeasure(const QString& code);
};
