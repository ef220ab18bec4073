#pragma once

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// The select builder of the mapper. Names and operators come from code and are checked; every value
// is bound. A null value compared with "=" means IS NULL (and with "<>" or "IS NOT", IS NOT NULL).
class RecordQuery {
public:
    explicit RecordQuery(const RecordClass& cls);
    template <class T>
    static RecordQuery initWithModel() { return RecordQuery(T::staticRecordClass()); }

    static QVariant nullMarker() { return QVariant(); }

    RecordQuery& where(const QString& column, const QString& op, const QVariant& value,
                       const QString& connector = QStringLiteral("AND"));
    // A bracketed block of conditions: beginBlock("AND") ... endBlock().
    RecordQuery& beginBlock(const QString& connector = QStringLiteral("AND"));
    RecordQuery& endBlock();
    RecordQuery& join(const QString& table, const QString& kind = QStringLiteral("INNER"));
    // Conditions of the last join: a column against another column, or against a bound value.
    RecordQuery& joinOn(const QString& column, const QString& op, const QString& otherColumn,
                        const QString& connector = QStringLiteral("AND"));
    RecordQuery& joinOnValue(const QString& column, const QString& op, const QVariant& value,
                             const QString& connector = QStringLiteral("AND"));
    RecordQuery& orderBy(const QString& orderClause);
    // Orders by a stored moment as the moment it names, whichever form its text took (StoredMomentOrder);
    // records of one moment by `thenBy` (a column, the same direction), when given.
    RecordQuery& orderByMoment(const QString& column, Qt::SortOrder order = Qt::AscendingOrder,
                               const QString& thenBy = {});
    RecordQuery& limit(int count);
    // Further result columns besides the table's own ("payway.descr AS paywayDescr").
    RecordQuery& select(const QString& expression);

    QString statement() const;
    QVariantList bindValues() const { return m_joinBinds + m_whereBinds; }

    // The records, or that the read failed: for code that decides (see `DatabaseConnection` on the two kinds).
    Fetched<RecordList> fetch() const { return fetchOnConnection(DatabaseConnection::forCurrentThread()); }
    Fetched<RecordList> fetchOnConnection(DatabaseConnection& db) const;
    template <class T>
    Fetched<QList<std::shared_ptr<T>>> fetchAs() const;
    // The first record, nullptr when there is none, or that the read failed.
    Fetched<std::shared_ptr<PersistentRecord>> fetchFirst() const;

    // Quiet: an empty list (nullptr) also when the read failed, which `error` tells. For screens that only show.
    RecordList query(Error* error = nullptr) const;
    RecordList queryOnConnection(DatabaseConnection& db, Error* error = nullptr) const;
    template <class T>
    QList<std::shared_ptr<T>> queryAs(Error* error = nullptr) const { return T::castList(query(error)); }
    std::shared_ptr<PersistentRecord> first(Error* error = nullptr) const;

private:
    QString condition(const QString& column, const QString& op, const QVariant& value, QVariantList& binds) const;
    void appendConnector(QString& text, bool& openBlock, const QString& connector) const;

    const RecordClass& m_cls;
    QString m_where;
    bool m_blockJustOpened = false;
    QStringList m_joins;
    QVariantList m_joinBinds;
    QVariantList m_whereBinds;
    QStringList m_select;
    QString m_order;
    int m_limit = -1;
};

template <class T>
Fetched<QList<std::shared_ptr<T>>> RecordQuery::fetchAs() const
{
    Error error;
    QList<std::shared_ptr<T>> out = queryAs<T>(&error);
    return Fetched<QList<std::shared_ptr<T>>>::from(std::move(out), std::move(error));
}
