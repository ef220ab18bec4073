#pragma once

#include "db/PersistentRecord.h"

// A store's choice of document codes: the six sale codes and the lists of warehouse documents,
// register documents and cash-movement types.
class DocumentSetup : public PersistentRecord {
    TAMEIO_RECORD(DocumentSetup)
public:
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(doccode_sales, setDoccode_sales)
    TAMEIO_TEXT(doccode_invoice, setDoccode_invoice)
    TAMEIO_TEXT(doccode_return, setDoccode_return)
    TAMEIO_TEXT(doccode_order, setDoccode_order)
    TAMEIO_TEXT(doccode_issue_giftcard, setDoccode_issue_giftcard)
    TAMEIO_TEXT(doccode_return_giftcard, setDoccode_return_giftcard)
    TAMEIO_TEXT(allowed_doccodes, setAllowed_doccodes)
    TAMEIO_TEXT(allowed_doccodes_variable, setAllowed_doccodes_variable)
    TAMEIO_TEXT(allowed_doctypes_payment, setAllowed_doctypes_payment)

    // The logged-in store's setup, cached; nullptr when the store has none.
    static std::shared_ptr<DocumentSetup> cachedDocumentSetupForStore();
    // The same for code that decides: a failed read is said, not taken for a store without a setup. A setup
    // found is cached, so the cached readers that follow answer the same.
    static Fetched<std::shared_ptr<DocumentSetup>> fetchDocumentSetupForStore();

    // The tests below answer for the logged-in store's setup (false without one).
    // Sales, invoice, return and order.
    static bool isCustomerTransactionDoccode(const QString& code);
    // Issue and return of gift cards.
    static bool isGiftCardTransactionDoccode(const QString& code);
    // One of the warehouse documents.
    static bool isStoreTransactionDoccode(const QString& code);
    // One of the register documents.
    static bool isVariableTransactionDoccode(const QString& code);

    // The six sale codes that are set, in the order sales, return, invoice, order, issue and return of
    // gift cards, without repeats.
    static QStringList salesTranDoccodesArray();
    // The warehouse and register document codes.
    static QStringList otherTranDoccodesArray();
};
