/*
 * Builds conditions over history rows as closures that can be combined. The simple ones read a row
 * through fieldText() or its payway list, while anyOf() and allOf() wrap other conditions into
 * one. Operands are captured by value, so a finished condition needs nothing its builder was given
 * to stay alive.
 */
#include "retail/history/HistoryPredicate.h"

#include "core/TextMethods.h"

QString HistoryPredicate::fieldText(const RetailTransactionsObject& row, const QString& field)
{
    const QVariant value = row.valueForKey(field);
    if (!value.isValid() || value.isNull())
        return QString();
    // Fifteen significant digits hide the binary rounding tail: a sum kept as 0.30000000000000004
    // reads "0.3", so a typed amount can match it.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

HistoryPredicate HistoryPredicate::contains(const QString& field, const QString& text)
{
    HistoryPredicate out;
    // Folded once here; the test then folds just the row's text.
    const QString needle = searchKey(text);
    out.m_test = [field, needle](const RetailTransactionsObject& row) {
        return searchKey(fieldText(row, field)).contains(needle);
    };
    return out;
}

HistoryPredicate HistoryPredicate::equals(const QString& field, const QString& text)
{
    HistoryPredicate out;
    // A null field and an unknown name both read as empty text, so an empty `text` matches them.
    out.m_test = [field, text](const RetailTransactionsObject& row) { return fieldText(row, field) == text; };
    return out;
}

HistoryPredicate HistoryPredicate::in(const QString& field, const QStringList& texts)
{
    HistoryPredicate out;
    out.m_test = [field, texts](const RetailTransactionsObject& row) { return texts.contains(fieldText(row, field)); };
    return out;
}

HistoryPredicate HistoryPredicate::paywayCode(const QString& code)
{
    HistoryPredicate out;
    out.m_test = [code](const RetailTransactionsObject& row) {
        // Parts are compared untrimmed: "1,10" holds "1" and "10", but "1, 10" holds " 10", which
        // code "10" does not match.
        return row.payway.split(QLatin1Char(',')).contains(code);
    };
    return out;
}

HistoryPredicate HistoryPredicate::anyOf(const QList<HistoryPredicate>& predicates)
{
    QList<HistoryPredicate> parts;
    for (const HistoryPredicate& p : predicates) {
        if (p)
            parts << p;
    }
    // With no condition left the result passes every row, not none.
    if (parts.isEmpty())
        return {};
    if (parts.size() == 1)
        return parts.first();
    HistoryPredicate out;
    out.m_test = [parts](const RetailTransactionsObject& row) {
        for (const HistoryPredicate& p : parts) {
            if (p.evaluate(row))
                return true;
        }
        return false;
    };
    return out;
}

HistoryPredicate HistoryPredicate::allOf(const QList<HistoryPredicate>& predicates)
{
    QList<HistoryPredicate> parts;
    for (const HistoryPredicate& p : predicates) {
        if (p)
            parts << p;
    }
    if (parts.isEmpty())
        return {};
    if (parts.size() == 1)
        return parts.first();
    HistoryPredicate out;
    out.m_test = [parts](const RetailTransactionsObject& row) {
        for (const HistoryPredicate& p : parts) {
            if (!p.evaluate(row))
                return false;
        }
        return true;
    };
    return out;
}
