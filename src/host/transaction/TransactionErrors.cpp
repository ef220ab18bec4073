/*
 * Each function builds one ready error from a translation key, and nothing here is shown or
 * logged. All but the discount error go through one helper that sets the domain of the whole
 * document, by which callers can sort errors into modules. Errors about a particular code carry it
 * as an argument.
 */
#include "transaction/TransactionErrors.h"

#include "transaction/TransactionConstants.h"

namespace TransactionErrors {

namespace {

// The key is read as Latin-1, so it must stay plain ASCII text.
Error general(const char* key)
{
    return Error::errorWithTranslationKey(QString::fromLatin1(key), 0, TRANSACTION_GENERAL_ERROR);
}

} // namespace

Error noDocument()
{
    // Loading reports this both for a null header and for a header without a `map`.
    return general("alertMessageTransactionNoDocument");
}

Error isFinalized()
{
    return general("alertMessageTransactionIsFinalized");
}

Error documentNotFound(const QString& doccode)
{
    return general("alertMessageTransactionDocumentNotFound").withArguments({doccode});
}

Error customerNotFound(const QString& code)
{
    return general("alertMessageTransactionCustomerNotFound").withArguments({code});
}

Error itemNotFound(const QString& codeOrBarcode)
{
    return general("alertMessageTransactionItemNotFound").withArguments({codeOrBarcode});
}

Error itemsNotAdded()
{
    return general("alertMessageTransactionItemsNotAdded");
}

Error recordNotInDocument()
{
    return general("alertMessageTransactionRecordNotInDocument");
}

Error invalidDiscount()
{
    // Built without `general`, because its domain has to be the discount module.
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageTransactionInvalidDiscount"), 0,
                                          TRANSACTION_DISC_ERROR);
}

Error hasNoLines()
{
    return general("alertMessageTransactionHasNoLines");
}

Error cannotBeCanceled()
{
    return general("alertMessageTransactionCannotBeCanceled");
}

Error noCancelationDocument(const QString& doccode)
{
    return general("alertMessageTransactionNoCancelationDocument").withArguments({doccode});
}

Error cannotBeDeleted()
{
    return general("alertMessageTransactionCannotBeDeleted");
}

} // namespace TransactionErrors
