#pragma once

#include "db/PersistentRecord.h"

// An item type: whether its items count as sales (`vsales`) or samples (`vsales2` without `vsales3`),
// and the colour of their rows (`rgb`).
class Itemtype : public PersistentRecord {
    TAMEIO_RECORD(Itemtype)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(rgb, setRgb)
    TAMEIO_INT(vsales, setVsales)
    TAMEIO_INT(vsales2, setVsales2)
    TAMEIO_INT(vsales3, setVsales3)

    // The cached type of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Itemtype> cachedItemtype(const QString& code);
};
