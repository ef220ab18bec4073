#pragma once

#include "db/PersistentRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// How goods are received in a store (synchronised master data, read only). `type` 1: against
// back-office documents; 2: free. `merge_qty` 2: scans of an item merge into one typed quantity.
class ReceiptPolicy : public PersistentRecord {
    TAMEIO_RECORD(ReceiptPolicy)
public:
    enum Type { FromDocuments = 1, Free = 2 };

    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(type, setType)
    TAMEIO_TEXT(documents, setDocuments)
    TAMEIO_INT(def_documents_period, setDef_documents_period)
    TAMEIO_TEXT(doc_difference, setDoc_difference)
    TAMEIO_TEXT(doc_receipt, setDoc_receipt)
    TAMEIO_TEXT(reopen_passkey, setReopen_passkey)
    TAMEIO_INT(allows_email, setAllows_email)
    TAMEIO_INT(merge_qty, setMerge_qty)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // The stored policy of a code with `descr` in the user's language; nullptr when there is none or the
    // database fails.
    static std::shared_ptr<ReceiptPolicy> initWithCode(const QString& code);
    // A policy for every non-empty code (nullptr for an empty one). Stored policies are cached; a code
    // without a row answers a bare policy holding only the code, read again on the next lookup (the row
    // may arrive with the next synchronisation).
    static std::shared_ptr<ReceiptPolicy> cachedReceiptPolicyForCode(const QString& code);

    static QList<std::shared_ptr<ReceiptPolicy>> fetchReceiptPoliciesForLoggedInStore();
    // The policies of the logged-in store's scenario that receive `doccode` (their `documents` begins
    // with it; any policy for an empty code), ordered by description and code. Empty when the store's
    // scenario names no policies.
    static QList<std::shared_ptr<ReceiptPolicy>> fetchStoreReceiptPoliciesForDoccode(const QString& doccode);
    static QList<std::shared_ptr<ReceiptPolicy>> fetchReceiptPoliciesForCodes(const QStringList& codes,
                                                                             const QString& doccode);

    // A passkey that arrived in clear (a back office or an older packet sends it so) is kept as its digest,
    // as the price password is: every stored clear passkey becomes one (PasswordDigest). Run on arrival of
    // a packet and at every start; the unlock prompt verifies either form.
    static bool digestClearReopenPasskeysWithError(Error* error);

    bool isFromDocuments() const { return type().value_or(0) == FromDocuments; }
    bool shouldMergeQty() const { return merge_qty().value_or(0) == 2; }
};

// The policies one store may use: `policies` lists their codes separated by ",".
class ReceiptPolicyScenario : public PersistentRecord {
    TAMEIO_RECORD(ReceiptPolicyScenario)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(policies, setPolicies)
    TAMEIO_DATE(dbupddate, setDbupddate)
};

class ReceiptPolicyLangDescr : public PersistentRecord {
    TAMEIO_RECORD(ReceiptPolicyLangDescr)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(language, setLanguage)
    TAMEIO_TEXT(descr, setDescr)
};
