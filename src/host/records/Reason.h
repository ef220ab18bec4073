#pragma once

#include "db/PersistentRecord.h"

// A reason a store document gives (dt.reason); synchronised master data, read only.
class Reason : public PersistentRecord {
    TAMEIO_RECORD(Reason)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)

    // The text of a reason code; empty for an empty or unknown code.
    static QString getDescrForReasonCode(const QString& code);
};
