#pragma once

#include "db/PersistentRecord.h"

// How the documents of one code print at a store's register (synchronised, read only).
// An empty record (every column null, so a null `doccode`) stands for a code without a setup row.
class DocumentPrintSetup : public PersistentRecord {
    TAMEIO_RECORD(DocumentPrintSetup)
public:
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_INT(print_way, setPrint_way)
    TAMEIO_TEXT(print_form, setPrint_form)
    TAMEIO_INT(num_of_copy, setNum_of_copy)
    TAMEIO_INT(pdf_export, setPdf_export)
    TAMEIO_TEXT(print_form_card, setPrint_form_card)
    TAMEIO_INT(type_of_taxstring, setType_of_taxstring)
    TAMEIO_TEXT(symbol_for_taxstring, setSymbol_for_taxstring)
    TAMEIO_INT(allows_reprint, setAllows_reprint)
    // The e-invoicing service that authenticates documents of the code; empty when none does.
    TAMEIO_TEXT(mydata_service, setMydata_service)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // A real setup row, as opposed to the empty record of a code without one.
    bool isSetup() const { return !doccode().isEmpty(); }

    // The setup of a code for the logged-in store and the device's register: the empty record when the
    // code has no row; nullptr for an empty code or a device without store or register.
    static std::shared_ptr<DocumentPrintSetup> cachedDocumentPrintSetupForDoccode(const QString& doccode);
    // One record per code: the cached ones in the order asked, then the rows read (one query), then the
    // empty records of codes without a row. A code is read at most once while the class cache lives.
    static QList<std::shared_ptr<DocumentPrintSetup>> cachedDocumentPrintSetupArrayForDoccodes(
        const QStringList& doccodes);
    // The rows of the device's store and register for the codes, from the database.
    static QList<std::shared_ptr<DocumentPrintSetup>> fetchDocumentPrintSetupArrayForDoccodes(
        const QStringList& doccodes, Error* error = nullptr);
    // The row of a key; nullptr when there is none.
    static std::shared_ptr<DocumentPrintSetup> initWithStore(const QString& store, const QString& cashRegister,
                                                             const QString& doccode);
};
