/*
 * Follows the header's code to its cached document record and on to that record's payment type,
 * whose sign decides; a missing link gives false.
 */
#include "retail/sale/TillExpense.h"

#include "records/Document.h"
#include "records/Dt.h"
#include "records/PaywayDoctype.h"
#include "transaction/TransactionsObject.h"

bool isTillExpense(const TransactionsObject* tran)
{
    const auto header = tran ? tran->dt() : nullptr;
    if (!header || !tran->isVariableTransaction())
        return false;
    const auto document = Document::cachedDocument(header->doccode());
    const auto payment = document ? PaywayDoctype::cachedPaywayDoctypeForCode(document->payway_doctype()) : nullptr;
    // A null sign counts as 1, so it is no expense.
    return payment && payment->sign().value_or(1) < 0;
}
