#pragma once

#include "db/PersistentRecord.h"

// The head of a header or footer template; its text lines are print_form_setup_detail rows.
class PrintFormSetup : public PersistentRecord {
    TAMEIO_RECORD(PrintFormSetup)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_DATE(dbupddate, setDbupddate)
};
