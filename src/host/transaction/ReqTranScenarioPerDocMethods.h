#pragma once

#include <QString>

#include <optional>

class TransactionsObject;

// The per-document bounds of a line column (`tran_scenario_per_doc`, table "pt"). A bound that is null
// or 0 is no bound; callers test for both.
class ReqTranScenarioPerDocMethods {
public:
    // With a document of the same code its cached scenario is used; without one the table is read.
    static std::optional<double> getMinValueForDoccodeAndColumnNameAndTransactionsObject(
        const QString& doccode, const QString& columnName, TransactionsObject* transaction);
    static std::optional<double> getMaxValueForDoccodeAndColumnNameAndTransactionsObject(
        const QString& doccode, const QString& columnName, TransactionsObject* transaction);
};
