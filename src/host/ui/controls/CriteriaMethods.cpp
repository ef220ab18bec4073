/*
 * Turns a list of search criteria into one parameterised SELECT. Each criterion with a value
 * passes through the record class's virtual answers, which may rename its column, add a join,
 * replace its condition or wrap its value for a LIKE. Conditions and bound values are collected
 * side by side in the same loop, so the n-th placeholder in the text belongs to the n-th bind, and
 * any new branch has to append to both in step.
 */
#include "ui/controls/CriteriaMethods.h"

#include "core/GlobalFormatters.h"
#include "db/StoredMomentOrder.h"

#include <QRegularExpression>

QList<Criterio> CriteriaList::getDefaultCriteriaForListArray(const QStringList& columns, const QString& tableName)
{
    QList<Criterio> out;
    int sort = 0;
    for (const QString& column : columns) {
        Criterio c;
        c.tableName = tableName;
        c.columnName = column;
        c.sort = sort++;
        out.append(c);
    }
    return out;
}

namespace {

bool isIdentifier(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QVariant boundValue(const QVariant& v)
{
    // A moment is bound as text in the database's own format; other types go through unchanged.
    if (v.metaType().id() == QMetaType::QDateTime)
        return GlobalFormatters::dbDateTimeFormatter().stringFromDate(v.toDateTime());
    return v;
}

} // namespace

CriteriaMethods::LocalQuery CriteriaMethods::localQueryForCriteria(const QList<Criterio>& criteria, Error* error) const
{
    setError(error, Error());
    const QString table = tableName();
    LocalQuery query;
    QStringList joins;
    QStringList where;
    const auto changes = modelClassCriteriaToChangeSqlWhere();
    const auto joinFor = modelClassCriteriaTablesToJoinDictionary();
    const QStringList doubleLike = modelClassCriteriaForSqlOperatorDoubleLike();
    for (const Criterio& c : criteria) {
        if (!c.hasValue())
            continue;
        // The column may be renamed here, while the lookups below use the criterion's own name in
        // lower case, so the class's tables must be keyed by that.
        const QString column = checkIfShouldChangeCriterioColumnNameForCriterio(c);
        if (!isIdentifier(column)) {
            setError(error, Error::errorWithText(QStringLiteral("Invalid search column"), 0, QStringLiteral("Criteria")));
            return {};
        }
        const QString key = c.columnName.toLower();
        // Two criteria that need the same table share one join, recognised by its identical text.
        if (joinFor.contains(key) && !joins.contains(joinFor.value(key)))
            joins << joinFor.value(key);
        // A period is settled here, so a replaced condition or LIKE wrapping for the same column
        // has no effect on it.
        if (c.isPeriod()) {
            // Compared as moments: a stored 'T', or a first second without milliseconds, would fall outside
            // a period compared as text.
            where << StoredMomentOrder::between(QStringLiteral("%1.%2").arg(table, column));
            query.binds << StoredMomentOrder::betweenValues(c.periodFrom, c.periodTo);
            continue;
        }
        QVariant value = boundValue(c.value);
        // Wrapped before the branches below, so a class's own condition binds "%abc%" for "abc".
        if (doubleLike.contains(key))
            value = QStringLiteral("%") + value.toString() + QStringLiteral("%");
        if (changes.contains(key)) {
            QString condition = changes.value(key);
            // Counted before the markers are replaced: a condition with two of them binds the
            // value twice.
            const int placeholders = condition.count(QStringLiteral("%@"));
            condition.replace(QStringLiteral("%@"), QStringLiteral("?"));
            for (int i = 0; i < placeholders; ++i)
                query.binds << value;
            where << condition.trimmed();
        } else if (column == QLatin1String("fdatetime")) {
            where << QStringLiteral("%1.insdate >= ?").arg(table);
            query.binds << value;
        } else if (column == QLatin1String("tdatetime")) {
            where << QStringLiteral("%1.insdate <= ?").arg(table);
            query.binds << value;
        } else {
            where << QStringLiteral("%1.%2 = ?").arg(table, column);
            query.binds << value;
        }
    }
    query.sql = QStringLiteral("SELECT %1%2.* FROM %2").arg(isDistinctSelect() ? QStringLiteral("DISTINCT ") : QString(), table);
    if (!joins.isEmpty())
        query.sql += QLatin1Char(' ') + joins.join(QLatin1Char(' '));
    if (!where.isEmpty())
        query.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const QString sort = getFieldsToSortString();
    if (!sort.isEmpty())
        query.sql += QStringLiteral(" ORDER BY ") + sort;
    return query;
}
