#pragma once

#include "db/PersistentRecord.h"

// The text of a document type in one language.
class DocumentLangDescr : public PersistentRecord {
    TAMEIO_RECORD(DocumentLangDescr)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(language, setLanguage)
    TAMEIO_TEXT(descr, setDescr)

    // The cached text row of a document code in a language; nullptr when there is none.
    static std::shared_ptr<DocumentLangDescr> cachedDocumentLangDescr(const QString& code, const QString& language);
};
