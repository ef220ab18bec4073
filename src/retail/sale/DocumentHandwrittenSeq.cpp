#include "retail/sale/DocumentHandwrittenSeq.h"

#include "db/DatabaseConnection.h"

TAMEIO_DEFINE_RECORD(DocumentHandwrittenSeq, {.table = "document_handwritten_seq", .primaryKey = {"doccode", "code"}})

std::shared_ptr<DocumentHandwrittenSeq> DocumentHandwrittenSeq::fetchSeqForDoccode(const QString& doccode,
                                                                                   const QString& code, Error* error)
{
    const auto rows = DatabaseConnection::forCurrentThread().queryAs<DocumentHandwrittenSeq>(
        QStringLiteral("SELECT * FROM document_handwritten_seq WHERE doccode = ? AND code = ?"), {doccode, code}, error);
    return rows.isEmpty() ? nullptr : rows.first();
}

QList<std::shared_ptr<DocumentHandwrittenSeq>> DocumentHandwrittenSeq::fetchSeqArrayForDoccode(const QString& doccode,
                                                                                              Error* error)
{
    return DatabaseConnection::forCurrentThread().queryAs<DocumentHandwrittenSeq>(
        QStringLiteral("SELECT * FROM document_handwritten_seq WHERE doccode = ? ORDER BY code"), {doccode}, error);
}
