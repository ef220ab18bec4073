/*
 * Both bound getters run the same lookup and differ only in the field they read from the entry it
 * finds. The lookup goes through the scenario entries of one document code, taken from the open
 * document or from the table, and picks the one for the wanted line column.
 */
#include "transaction/ReqTranScenarioPerDocMethods.h"

#include "records/Dt.h"
#include "records/TranScenarioPerDoc.h"
#include "transaction/TransactionsObject.h"

namespace {

std::shared_ptr<TranScenarioPerDoc> entryFor(const QString& doccode, const QString& columnName,
                                             TransactionsObject* transaction)
{
    // The cached entries belong to the code of the open document, so any other code must go to the
    // table.
    const bool sameDocument = transaction && transaction->dt() && transaction->dt()->doccode() == doccode;
    const auto entries = sameDocument ? transaction->viewTranScenarioPerDocArray()
                                      : TranScenarioPerDoc::fetchForDoccode(doccode);
    for (const auto& e : entries) {
        // Entries of other tables are passed over, and the first match wins.
        if (e->tbname() == QLatin1String("pt") && e->column_name() == columnName)
            return e;
    }
    return nullptr;
}

} // namespace

std::optional<double> ReqTranScenarioPerDocMethods::getMinValueForDoccodeAndColumnNameAndTransactionsObject(
    const QString& doccode, const QString& columnName, TransactionsObject* transaction)
{
    const auto e = entryFor(doccode, columnName, transaction);
    // A missing entry and an entry without this bound both come out as nullopt, so the caller
    // can't tell them apart.
    return e ? e->min_value() : std::nullopt;
}

std::optional<double> ReqTranScenarioPerDocMethods::getMaxValueForDoccodeAndColumnNameAndTransactionsObject(
    const QString& doccode, const QString& columnName, TransactionsObject* transaction)
{
    const auto e = entryFor(doccode, columnName, transaction);
    return e ? e->max_value() : std::nullopt;
}
