#pragma once

#include "db/PersistentRecord.h"

// How the documents of one code print at a store's register (synchronised, read only).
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

    // The setup of a code for the logged-in store and the device's register, from the class cache;
    // nullptr for an empty code or when there is none.
    static std::shared_ptr<DocumentPrintSetup> cachedDocumentPrintSetupForDoccode(const QString& doccode);
};
