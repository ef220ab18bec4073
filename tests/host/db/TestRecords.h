#pragma once

#include "db/PersistentRecord.h"

// A small logged record and its twin, on tables the tests create themselves, so the mapper is tested
// apart from the application's schema.
class Sample : public PersistentRecord {
    TAMEIO_RECORD(Sample)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(code, setCode)
    TAMEIO_NUMBER(value, setValue)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(curdate, setCurdate)
};

class SampleLog : public Sample {
    TAMEIO_RECORD(SampleLog)
};

// Creates sample and sample_log (log columns first, then the record's).
void createSampleTables();
