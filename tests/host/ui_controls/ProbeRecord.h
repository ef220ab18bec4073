#pragma once

#include "db/PersistentRecord.h"
#include "support/TempDatabase.h"

// A record of a table of the tests' own (code key, a description, a whole number, an amount), with a
// trigger that counts every row written.
class ProbeRecord : public PersistentRecord {
    TAMEIO_RECORD(ProbeRecord)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(seq_nr, setSeq_nr)
    TAMEIO_NUMBER(amount, setAmount)

    static void createTable(TempDatabase& db);
    static std::shared_ptr<ProbeRecord> insert(const QString& code, const QString& descr, qint64 seqNr);
};
