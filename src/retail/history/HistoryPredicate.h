#pragma once

#include "retail/history/RetailTransactionsObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A condition over history rows, written by field name as the list filters and searches are. Fields are
// read through the rows' one name table, so derived texts are derived as the list shows them.
class HistoryPredicate {
public:
    HistoryPredicate() = default;

    // "field contains[cd] text": ignoring case and accents (the pickers' search form).
    static HistoryPredicate contains(const QString& field, const QString& text);
    // "field = text": exactly.
    static HistoryPredicate equals(const QString& field, const QString& text);
    // "field in texts": the field's text equals one of them.
    static HistoryPredicate in(const QString& field, const QStringList& texts);
    // A payment-way code inside the row's comma-separated list, whole: "1" does not match "10".
    static HistoryPredicate paywayCode(const QString& code);
    // Any / all of the given conditions; null ones are left out, and none left gives a null predicate.
    static HistoryPredicate anyOf(const QList<HistoryPredicate>& predicates);
    static HistoryPredicate allOf(const QList<HistoryPredicate>& predicates);

    bool isNull() const { return !m_test; }
    explicit operator bool() const { return !isNull(); }
    // A null predicate lets every row through.
    bool evaluate(const RetailTransactionsObject& row) const { return !m_test || m_test(row); }

    // The text a field reads as in a "contains" test: numbers in their shortest decimal form ("14.66",
    // "12.4", "5"), null as empty.
    static QString fieldText(const RetailTransactionsObject& row, const QString& field);

private:
    std::function<bool(const RetailTransactionsObject&)> m_test;
};
