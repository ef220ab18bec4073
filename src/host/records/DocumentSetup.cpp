/*
 * Sorts document codes into kinds by comparing them with the setup row of the logged-in store. The
 * tests and the two list builders ask for the cached setup on each call, so they keep no state of
 * their own. Without a setup the tests answer false and the lists are empty; a caller that must
 * tell a failed read from a missing setup goes through the fetch first.
 */
#include "records/DocumentSetup.h"

#include "core/Globals.h"
#include "records/CodeList.h"

TAMEIO_DEFINE_RECORD(DocumentSetup, {.table = "document_setup", .primaryKey = {"store"}, .notNull = {"store"}})

namespace {

bool inCodes(const QString& code, const QStringList& codes)
{
    // A code slot left blank in the setup puts an empty entry in the list, so an empty code would
    // match it without this check.
    return !code.isEmpty() && codes.contains(code);
}

QStringList setCodes(const QStringList& codes)
{
    QStringList out;
    for (const QString& c : codes) {
        // One code may fill two roles; the first position is kept, so A, blank, B, A becomes A, B.
        if (!c.isEmpty() && !out.contains(c))
            out << c;
    }
    return out;
}

} // namespace

std::shared_ptr<DocumentSetup> DocumentSetup::cachedDocumentSetupForStore()
{
    return cachedModelForPrimaryKeyValue({Globals::sharedSingletonInstance().storeCode()});
}

Fetched<std::shared_ptr<DocumentSetup>> DocumentSetup::fetchDocumentSetupForStore()
{
    const QString store = Globals::sharedSingletonInstance().storeCode();
    // With no store there is nothing to read, and the answer is a successful null, not a failure.
    if (store.isEmpty())
        return Fetched<std::shared_ptr<DocumentSetup>>::found(nullptr);
    const auto read = fetchWithKey({store});
    if (read.failed() || !read.value())
        return read;
    // The cached object is preferred so that this caller and the cached readers share one setup;
    // the row just read serves when the cache gives none.
    const auto cached = cachedDocumentSetupForStore();
    return Fetched<std::shared_ptr<DocumentSetup>>::found(cached ? cached : read.value());
}

bool DocumentSetup::isCustomerTransactionDoccode(const QString& code)
{
    const auto s = cachedDocumentSetupForStore();
    return s && inCodes(code, {s->doccode_sales(), s->doccode_invoice(), s->doccode_return(), s->doccode_order()});
}

bool DocumentSetup::isGiftCardTransactionDoccode(const QString& code)
{
    const auto s = cachedDocumentSetupForStore();
    return s && inCodes(code, {s->doccode_issue_giftcard(), s->doccode_return_giftcard()});
}

bool DocumentSetup::isStoreTransactionDoccode(const QString& code)
{
    const auto s = cachedDocumentSetupForStore();
    return s && inCodes(code, codeListFromText(s->allowed_doccodes()));
}

bool DocumentSetup::isVariableTransactionDoccode(const QString& code)
{
    const auto s = cachedDocumentSetupForStore();
    return s && inCodes(code, codeListFromText(s->allowed_doccodes_variable()));
}

QStringList DocumentSetup::salesTranDoccodesArray()
{
    const auto s = cachedDocumentSetupForStore();
    if (!s)
        return {};
    return setCodes({s->doccode_sales(), s->doccode_return(), s->doccode_invoice(), s->doccode_order(),
                     s->doccode_issue_giftcard(), s->doccode_return_giftcard()});
}

QStringList DocumentSetup::otherTranDoccodesArray()
{
    const auto s = cachedDocumentSetupForStore();
    if (!s)
        return {};
    // A code in both lists appears once, at its place among the allowed_doccodes.
    return setCodes(codeListFromText(s->allowed_doccodes()) + codeListFromText(s->allowed_doccodes_variable()));
}
