#pragma once

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

class Document;

// The last running number used for a document code at a store's register; the next document takes
// `seq_nr` + 1. Rows come with synchronisation: a code without a row has no sequence.
class DocumentSequence : public PersistentRecord {
    TAMEIO_FETCHED_RECORD(DocumentSequence)
public:
    // The info key under which a missing-sequence error carries the document type.
    static inline const QString DocumentModelInfoKey = QStringLiteral("documentModel");

    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_INT(seq_nr, setSeq_nr)
    TAMEIO_DATE(dbupddate, setDbupddate)
    // Not a column: the document type's text, filled by the register's list.
    TAMEIO_TEXT(document_descr, setDocument_descr)

    // Numbers are fiscal: every read here answers its failure, never "no sequence" or "no number" for it.
    //
    // The stored row of that key; nullptr when there is none.
    static Fetched<std::shared_ptr<DocumentSequence>> initWithStoreAndCashRegisterForDoccode(
        const QString& store, const QString& cashRegister, const QString& doccode);

    // The row of a code at the device's store and register, on the given connection (the thread's own
    // when none); nullptr when the store, register or code is empty or there is no row.
    static Fetched<std::shared_ptr<DocumentSequence>> fetchDocumentSequenceForDoccodeWithDbConnection(
        const QString& doccode, DatabaseConnection* db);
    static Fetched<std::shared_ptr<DocumentSequence>> fetchDocumentSequenceForDoccode(const QString& doccode);
    // The sequence a document type draws on: its common document's when it names one that has a row,
    // else its own.
    static Fetched<std::shared_ptr<DocumentSequence>> getDocumentSequenceForDocument(
        const std::shared_ptr<Document>& document);
    static Fetched<std::shared_ptr<DocumentSequence>> getDocumentSequenceForDocumentCode(const QString& doccode);
    // The sequence of a document type that needs one (all but handwritten non-cancellation types), also
    // checking that the document it reproduces has one. A missing sequence gives the error
    // "alertMessageDocumentSequenceNotFound" with the document type under DocumentModelInfoKey, and nullptr;
    // a read that failed answers its failure (and leaves `error` alone).
    static Fetched<std::shared_ptr<DocumentSequence>> checkAndGetDocumentSequenceForDocumentWithError(
        const std::shared_ptr<Document>& document, Error* error);
    // Every row of the device's store and register with its document text in the selected language.
    static Fetched<QList<std::shared_ptr<DocumentSequence>>> fetchDocumentSequenceForStoreAndCashRegister();
    // The highest number issued at the device's store and register for the code and for every code
    // that shares its numbering; nothing when none was issued.
    static Fetched<std::optional<qint64>> getDefaultSequenceNumberForDoccode(const QString& doccode);
    // The highest number issued in the device's store and register for the code (and the codes sharing
    // its numbering) in series `seq`; nothing before the first.
    static Fetched<std::optional<qint64>> highestIssuedNumberForDoccodeAndSeries(const QString& doccode,
                                                                                 const QString& seq);
};

class DocumentSequenceLog : public DocumentSequence {
    TAMEIO_FETCHED_RECORD(DocumentSequenceLog)
};
