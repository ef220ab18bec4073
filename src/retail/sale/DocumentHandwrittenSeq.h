#pragma once

#include "db/PersistentRecord.h"

// A series of a handwritten document code; `check_exists` says how a number already used in it is
// reported (1 a warning, 2 a refusal).
class DocumentHandwrittenSeq : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(DocumentHandwrittenSeq)
public:
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(check_exists, setCheck_exists)

    // The series of a code and name; nullptr when the code has no such series.
    static Fetched<std::shared_ptr<DocumentHandwrittenSeq>> fetchSeqForDoccode(const QString& doccode,
                                                                              const QString& code);
    // The series of a code, by name.
    static Fetched<QList<std::shared_ptr<DocumentHandwrittenSeq>>> fetchSeqArrayForDoccode(const QString& doccode);
};
