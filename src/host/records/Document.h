#pragma once

#include "db/PersistentRecord.h"

// A document type: its payment document type, numbering rules and e-invoicing codes.
class Document : public PersistentRecord {
    TAMEIO_RECORD(Document)
public:
    // `type` of the retail sale documents.
    static constexpr qint64 SalesDocumentType = 3;
    // The transaction type of the retail sale (`getDefaultDocCodeForTransactionType`).
    static constexpr int SalesTransactionType = 2;

    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(type, setType)
    TAMEIO_INT(is_return, setIs_return)
    TAMEIO_INT(is_opposite, setIs_opposite)
    TAMEIO_INT(exp_val, setExp_val)
    TAMEIO_INT(imp_val, setImp_val)
    TAMEIO_TEXT(payway_doctype, setPayway_doctype)
    TAMEIO_TEXT(common_doc, setCommon_doc)
    TAMEIO_TEXT(reproduced_doc, setReproduced_doc)
    TAMEIO_INT(is_reproduced, setIs_reproduced)
    TAMEIO_INT(handwritten, setHandwritten)
    TAMEIO_INT(allows_opposite, setAllows_opposite)
    TAMEIO_TEXT(allows_variable_type, setAllows_variable_type)
    TAMEIO_TEXT(mydata_code, setMydata_code)
    TAMEIO_TEXT(mydata_descr, setMydata_descr)
    TAMEIO_TEXT(mydata_type_code, setMydata_type_code)
    TAMEIO_INT(mydata_cust_info, setMydata_cust_info)
    TAMEIO_INT(mydata_cancel_doc_success, setMydata_cancel_doc_success)
    TAMEIO_TEXT(tax_code, setTax_code)
    TAMEIO_INT(tax_sign, setTax_sign)
    TAMEIO_INT(active, setActive)

    // Flags read as booleans (null is false).
    bool isReproduced() const { return is_reproduced().value_or(0) != 0; }
    bool isHandwritten() const { return handwritten().value_or(0) != 0; }
    bool isOpposite() const { return is_opposite().value_or(0) != 0; }
    // A finished document of this type is cancelled into an opposite document; without it a handwritten
    // one is deleted instead.
    bool allowsOpposite() const { return allows_opposite().value_or(0) != 0; }
    bool isReturn() const { return is_return().value_or(0) != 0; }

    // The cached document type of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Document> cachedDocument(const QString& code);
    // The text of a document code in the selected language, else its own text, else the code itself.
    static QString getDescrForDocumentCode(const QString& code);
    // The text printed on documents of this type: the selected language's text, else `descr`.
    QString getDocumentDescrForPrint() const;
    // The logged-in store's default document code of a transaction type (2: its sales code); empty
    // when the store has none.
    static QString getDefaultDocCodeForTransactionType(int type);

    // The logged-in store's warehouse documents (`allowed_doccodes` of its document setup), by code.
    static QList<std::shared_ptr<Document>> fetchStoreDocumentsArray();
    // The same; with `withoutPayway` only those that take no payment (no payment document type).
    static QList<std::shared_ptr<Document>> fetchStoreDocumentsWithoutPayWay(bool withoutPayway);
    // The logged-in store's register documents (`allowed_doccodes_variable`), by code.
    static QList<std::shared_ptr<Document>> fetchStoreVariableDocumentsArray();
};
