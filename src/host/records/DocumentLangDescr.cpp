/*
 * Reads a document type's text through the record cache, passing code and language in the order of
 * the primary key columns.
 */
#include "records/DocumentLangDescr.h"

TAMEIO_DEFINE_RECORD(DocumentLangDescr,
                     {.table = "document_lang_descr", .primaryKey = {"code", "language"}, .notNull = {"code", "language"}})

std::shared_ptr<DocumentLangDescr> DocumentLangDescr::cachedDocumentLangDescr(const QString& code,
                                                                             const QString& language)
{
    return cachedModelForPrimaryKeyValue({code, language});
}
