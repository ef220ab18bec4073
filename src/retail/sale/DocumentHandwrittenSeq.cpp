/*
 * Reads handwritten series from their table, either one by its full key or a code's whole list,
 * and returns both as Fetched so that callers can tell a failed read from an empty one.
 */
#include "retail/sale/DocumentHandwrittenSeq.h"

#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(DocumentHandwrittenSeq, {.table = "document_handwritten_seq", .primaryKey = {"doccode", "code"}})

Fetched<std::shared_ptr<DocumentHandwrittenSeq>> DocumentHandwrittenSeq::fetchSeqForDoccode(const QString& doccode,
                                                                                           const QString& code)
{
    // Values go in the order of primaryKey above.
    return fetchWithKey({doccode, code});
}

Fetched<QList<std::shared_ptr<DocumentHandwrittenSeq>>> DocumentHandwrittenSeq::fetchSeqArrayForDoccode(
    const QString& doccode)
{
    return DatabaseConnection::forCurrentThread().fetchAs<DocumentHandwrittenSeq>(
        QStringLiteral("SELECT * FROM document_handwritten_seq WHERE doccode = ? ORDER BY code"), {doccode});
}
