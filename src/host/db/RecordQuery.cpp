/*
 * Builds one SELECT over a record class's table from chained calls and runs it on a database
 * connection. Each call checks its names, operators and connectors, throws on a bad one, and adds
 * to text kept in the query; values go in as `?` marks with the binds held beside them. The
 * statement is put together only when the query runs, so joins, conditions, order and limit may be
 * given in any order relative to each other. Within the conditions, call order is text order, and
 * a join's conditions must follow their join.
 */
#include "db/RecordQuery.h"

#include "db/StoredMomentOrder.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

// Names may be qualified ("pos_tran_master.store") and an order clause may add ASC/DESC and commas.
void checkName(const QString& name)
{
    // Names go into the SQL as text because a `?` can stand only for a value. One optional
    // qualifier is allowed: `pos_tran_master.store` passes, `a.b.c` and `a b` throw.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_*][A-Za-z0-9_]*)?$"));
    if (!valid.match(name).hasMatch())
        throw std::invalid_argument("RecordQuery: bad name " + name.toStdString());
}

// Returns the operator trimmed and in upper case, so the comparisons in `condition` need only one
// spelling: ` not in ` becomes `NOT IN`.
QString checkOperator(const QString& op)
{
    static const QStringList allowed = {QStringLiteral("="),      QStringLiteral("<>"),   QStringLiteral("!="),
                                        QStringLiteral("<"),      QStringLiteral("<="),   QStringLiteral(">"),
                                        QStringLiteral(">="),     QStringLiteral("LIKE"), QStringLiteral("IS"),
                                        QStringLiteral("IS NOT"), QStringLiteral("IN"),   QStringLiteral("NOT IN")};
    const QString up = op.trimmed().toUpper();
    if (!allowed.contains(up))
        throw std::invalid_argument("RecordQuery: bad operator " + op.toStdString());
    return up;
}

QString checkConnector(const QString& c)
{
    const QString up = c.trimmed().toUpper();
    if (up != QLatin1String("AND") && up != QLatin1String("OR"))
        throw std::invalid_argument("RecordQuery: bad connector " + c.toStdString());
    return up;
}

} // namespace

RecordQuery::RecordQuery(const RecordClass& cls)
    : m_cls(cls)
{
}

// Returns the SQL of one condition and appends its values to `binds` in the order of their marks.
// The caller picks the list, as join and WHERE values are kept apart.
QString RecordQuery::condition(const QString& column, const QString& op, const QVariant& value,
                               QVariantList& binds) const
{
    checkName(column);
    const QString o = checkOperator(op);
    const bool isNull = !value.isValid() || value.isNull();
    // In SQL `column = NULL` is never true, so a null value with an equality operator becomes an
    // IS NULL test, which binds nothing. With `<` or LIKE the null is bound as it is and no row
    // matches.
    if (isNull) {
        if (o == QLatin1String("=") || o == QLatin1String("IS"))
            return column + QStringLiteral(" IS NULL");
        if (o == QLatin1String("<>") || o == QLatin1String("!=") || o == QLatin1String("IS NOT"))
            return column + QStringLiteral(" IS NOT NULL");
    }
    if (o == QLatin1String("IN") || o == QLatin1String("NOT IN")) {
        const QVariantList list = value.toList();
        // An empty list becomes a constant instead of `IN ()`: nothing is in it, so IN gives 0 (no
        // row) and NOT IN gives 1 (every row). A null value reaches this too, as its list is
        // empty.
        if (list.isEmpty())
            return o == QLatin1String("IN") ? QStringLiteral("0") : QStringLiteral("1");
        QStringList marks;
        for (const QVariant& v : list) {
            marks << QStringLiteral("?");
            binds << v;
        }
        // One mark per element: three values for `store` give `store IN (?,?,?)`.
        return QStringLiteral("%1 %2 (%3)").arg(column, o, marks.join(QLatin1Char(',')));
    }
    binds << value;
    return QStringLiteral("%1 %2 ?").arg(column, o);
}

// Writes the connector between two conditions, but none at the start of the text or right after an
// opening bracket, where the given connector is ignored. It also clears the open-block flag, so
// the next condition in the block gets its connector.
void RecordQuery::appendConnector(QString& text, bool& openBlock, const QString& connector) const
{
    if (!text.isEmpty() && !openBlock)
        text += QLatin1Char(' ') + checkConnector(connector) + QLatin1Char(' ');
    openBlock = false;
}

RecordQuery& RecordQuery::where(const QString& column, const QString& op, const QVariant& value,
                                const QString& connector)
{
    appendConnector(m_where, m_blockJustOpened, connector);
    m_where += condition(column, op, value, m_whereBinds);
    return *this;
}

RecordQuery& RecordQuery::beginBlock(const QString& connector)
{
    appendConnector(m_where, m_blockJustOpened, connector);
    m_where += QLatin1Char('(');
    // Set after `appendConnector`, which clears it. For example where a, beginBlock OR, where b,
    // where c with AND, endBlock gives `a = ? OR (b = ? AND c = ?)`.
    m_blockJustOpened = true;
    return *this;
}

RecordQuery& RecordQuery::endBlock()
{
    // `()` is not valid SQL, so an empty block becomes `(1)`, which is true: joined by AND it
    // changes nothing, joined by OR it lets every row through.
    if (m_blockJustOpened) // an empty block
        m_where += QStringLiteral("1");
    m_blockJustOpened = false;
    m_where += QLatin1Char(')');
    return *this;
}

RecordQuery& RecordQuery::join(const QString& table, const QString& kind)
{
    checkName(table);
    const QString k = kind.trimmed().toUpper();
    if (k != QLatin1String("INNER") && k != QLatin1String("LEFT"))
        throw std::invalid_argument("RecordQuery: bad join");
    // The text ends in `ON ` until the first condition is added; `joinOn` and `joinOnValue` test
    // for that ending to know whether a connector is due, so the trailing space must stay.
    m_joins << QStringLiteral("%1 JOIN %2 ON ").arg(k, table);
    return *this;
}

RecordQuery& RecordQuery::joinOn(const QString& column, const QString& op, const QString& otherColumn,
                                 const QString& connector)
{
    if (m_joins.isEmpty())
        throw std::logic_error("RecordQuery: joinOn without join");
    checkName(column);
    checkName(otherColumn);
    // Conditions go to the join added last, so each join must be completed before the next one is
    // begun.
    QString& j = m_joins.last();
    if (!j.endsWith(QLatin1String("ON ")))
        j += QLatin1Char(' ') + checkConnector(connector) + QLatin1Char(' ');
    j += QStringLiteral("%1 %2 %3").arg(column, checkOperator(op), otherColumn);
    return *this;
}

RecordQuery& RecordQuery::joinOnValue(const QString& column, const QString& op, const QVariant& value,
                                      const QString& connector)
{
    if (m_joins.isEmpty())
        throw std::logic_error("RecordQuery: joinOnValue without join");
    QString& j = m_joins.last();
    if (!j.endsWith(QLatin1String("ON ")))
        j += QLatin1Char(' ') + checkConnector(connector) + QLatin1Char(' ');
    // These binds have their own list because the joins stand before WHERE in the statement, even
    // when `where` was called first.
    j += condition(column, op, value, m_joinBinds);
    return *this;
}

// Replaces any earlier order rather than adding to it; an empty clause removes it. Each
// comma-separated part is a name with an optional ASC or DESC.
RecordQuery& RecordQuery::orderBy(const QString& orderClause)
{
    for (QString part : orderClause.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            throw std::invalid_argument("RecordQuery: bad order");
        checkName(words.first());
        if (words.size() == 2) {
            const QString dir = words.last().toUpper();
            if (dir != QLatin1String("ASC") && dir != QLatin1String("DESC"))
                throw std::invalid_argument("RecordQuery: bad order direction");
        }
    }
    m_order = orderClause;
    return *this;
}

RecordQuery& RecordQuery::orderByMoment(const QString& column, Qt::SortOrder order, const QString& thenBy)
{
    checkName(column);
    const QString direction = order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString();
    // The order expression is built here from a checked name, so it does not pass through
    // `orderBy`, which accepts plain names only.
    m_order = StoredMomentOrder::of(column) + direction;
    if (!thenBy.isEmpty()) {
        checkName(thenBy);
        // The tie-breaker runs in the same direction as the moment, so a descending list is the
        // exact reverse of the ascending one when `thenBy` is unique.
        m_order += QStringLiteral(", ") + thenBy + direction;
    }
    return *this;
}

RecordQuery& RecordQuery::limit(int count)
{
    m_limit = count;
    return *this;
}

RecordQuery& RecordQuery::select(const QString& expression)
{
    // Extra result columns are written by code, never from input; a quote has no place in them.
    if (expression.contains(QLatin1Char('\'')) || expression.contains(QLatin1Char(';')))
        throw std::invalid_argument("RecordQuery: bad select");
    m_select << expression;
    return *this;
}

QString RecordQuery::statement() const
{
    // Only the record's own table is expanded, so a joined table's columns do not mix with the
    // record's; those wanted are added through `select`.
    QString sql = QStringLiteral("SELECT %1.*").arg(m_cls.table);
    for (const QString& s : m_select)
        sql += QStringLiteral(", ") + s;
    sql += QStringLiteral(" FROM ") + m_cls.table;
    for (const QString& j : m_joins)
        sql += QLatin1Char(' ') + j;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where;
    if (!m_order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_order;
    // A negative limit means no limit, while 0 is written out and returns no rows.
    if (m_limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(m_limit);
    return sql;
}

RecordList RecordQuery::queryOnConnection(DatabaseConnection& db, Error* error) const
{
    return db.queryAsModelClass(statement(), m_cls, bindValues(), error);
}

Fetched<RecordList> RecordQuery::fetchOnConnection(DatabaseConnection& db) const
{
    return db.fetchAsModelClass(statement(), m_cls, bindValues());
}

// Keeps a failed read apart from an empty result: a failure carries the error, and no row is a
// found null. It adds no limit of its own, so a caller that wants a single row read sets
// `limit(1)`.
Fetched<std::shared_ptr<PersistentRecord>> RecordQuery::fetchFirst() const
{
    const Fetched<RecordList> list = fetch();
    if (list.failed())
        return Fetched<std::shared_ptr<PersistentRecord>>::failure(list.error());
    return Fetched<std::shared_ptr<PersistentRecord>>::found(list.value().isEmpty() ? nullptr : list.value().first());
}

RecordList RecordQuery::query(Error* error) const
{
    return queryOnConnection(DatabaseConnection::forCurrentThread(), error);
}

// Null when the list is empty; code that must tell a failed read from a missing row uses
// `fetchFirst`.
std::shared_ptr<PersistentRecord> RecordQuery::first(Error* error) const
{
    const RecordList list = query(error);
    return list.isEmpty() ? nullptr : list.first();
}
