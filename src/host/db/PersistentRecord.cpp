/*
 * Loads, changes, saves and deletes records held as maps from column to value, following the
 * table, key and column rules of their RecordClass. A save passes checkRequired, the guard of
 * dated records, insertRow or updateRow and then writeLog, with statements prepared once per set
 * of columns and kept with the connection. Whether a record counts as stored is settled by
 * follow-ups of the transaction: adoptSaved after a commit, a cleared mark after a rollback.
 * Loaded records can be shared through a cache per class behind one mutex, and each uncaching
 * moves a generation number on.
 */
#include "db/PersistentRecord.h"
#include "db/RecordCacheGeneration.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"

#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/DatedRecords.h"
#include "db/RecordWritePlan.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QVarLengthArray>

#include <atomic>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// A static inside a function is built at its first call, so the cache also works while static
// objects of other files are still being set up.
QMutex& cacheMutex()
{
    static QMutex m;
    return m;
}

// The class name, then the keyString of the key, lead to the record: a key of 12 and 3 is found
// under "12-3".
QHash<QString, QHash<QString, std::shared_ptr<PersistentRecord>>>& caches()
{
    static QHash<QString, QHash<QString, std::shared_ptr<PersistentRecord>>> c;
    return c;
}

QAtomicInteger<quint64>& cacheGenerations()
{
    static QAtomicInteger<quint64> n;
    return n;
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// The statement key of a write: kind, table or log, then one mark per column. One buffer per thread, so a
// save of many rows allocates none.
QByteArray& scratchKey(qsizetype columns)
{
    // The key is resized for each table with all marks at '0', and key[0] is left for the caller.
    // The buffer serves every write of the thread, so one key must be used up before the next is
    // asked for: writeLog overwrites the key of the row just written.
    thread_local QByteArray key;
    key.fill('0', columns + 2);
    key[1] = 'T';
    return key;
}

// The columns store and id give "store = ? AND id = ?", so the key values must be bound in the
// order of the key columns.
QString whereKey(const QStringList& key)
{
    QStringList parts;
    for (const QString& c : key)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

// Fills only columns that the table has and the record holds no value for, so what the caller set
// before wins. It ends by marking the record new, so the next save inserts it.
void PersistentRecord::applyDefaultValues()
{
    const QStringList cols = DatabaseConnection::forCurrentThread().columnsOfTable(recordClass().table);
    const Globals& g = Globals::sharedSingletonInstance();
    auto fill = [&](const QString& column, const QVariant& v) {
        if (cols.contains(column) && !isNullValue(v) && !hasValue(column))
            setColumnValue(column, v);
    };
    // A variant holding an empty string is not null, so an empty code is turned into a null
    // variant for fill to skip it.
    fill(QStringLiteral("store"), g.storeCode().isEmpty() ? QVariant() : QVariant(g.storeCode()));
    fill(QStringLiteral("pda"), g.pda().isEmpty() ? QVariant() : QVariant(g.pda()));
    fill(QStringLiteral("iuser"), g.iuserCode().isEmpty() ? QVariant() : QVariant(g.iuserCode()));
    fill(QStringLiteral("curdate"), GlobalMethods::now());
    prepareInsert();
}

// Every kind of null is held as a plain QVariant(). The column is then present in m_values, so an
// update sets it, while a column never set stays out of the statement.
void PersistentRecord::setColumnValue(const QString& column, const QVariant& value)
{
    m_values.insert(column, isNullValue(value) ? QVariant() : value);
    touch();
}

// Answers whether the value changed; an equal value leaves the revision as it was. A missing
// column and a null one count as the same.
bool PersistentRecord::updateColumnValue(const QString& column, const QVariant& value)
{
    const auto held = m_values.constFind(column);
    const bool heldNull = held == m_values.cend() || isNullValue(held.value());
    if (heldNull && isNullValue(value))
        return false;
    if (!heldNull && !isNullValue(value)) {
        const QVariant& h = held.value();
        const bool numbers = (h.typeId() == QMetaType::Double || h.typeId() == QMetaType::LongLong
                              || h.typeId() == QMetaType::Int)
            && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
                || value.typeId() == QMetaType::Int);
        // Numbers are compared by value across their types: a held integer 5 and a new 5.0 are
        // equal. Anything else must match in type as well, so the text "5" set over the number 5
        // is a change.
        if (numbers ? h.toDouble() == value.toDouble() : (h.typeId() == value.typeId() && h == value))
            return false;
    }
    setColumnValue(column, value);
    return true;
}

// One counter serves all records and threads, so two touches never give the same revision,
// whichever records they fall on.
void PersistentRecord::touch()
{
    static std::atomic<quint64> last{0};
    m_revision = ++last;
}

bool PersistentRecord::hasValue(const QString& column) const
{
    return !isNullValue(m_values.value(column));
}

void PersistentRecord::prepareInsert()
{
    m_isNew = true;
}

void PersistentRecord::prepareUpdate()
{
    // A record that was never stored stays new: its next save must insert it.
}

QString PersistentRecord::textValue(const QString& c) const
{
    const QVariant v = m_values.value(c);
    if (isNullValue(v))
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(kDateFormat);
    return v.toString();
}

std::optional<qint64> PersistentRecord::intValue(const QString& c) const
{
    const QVariant v = m_values.value(c);
    if (isNullValue(v))
        return std::nullopt;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    // Text with a fraction fails as a whole number: "12.7" gets here, is read as a double and is
    // cut to 12.
    const double d = v.toDouble(&ok);
    return ok ? std::optional<qint64>(qint64(d)) : std::nullopt;
}

std::optional<double> PersistentRecord::numberValue(const QString& c) const
{
    const QVariant v = m_values.value(c);
    if (isNullValue(v))
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A moment may be held as a QDateTime, as a bare date, which counts from the start of that day, or
// as text from the database. Null gives an invalid QDateTime.
QDateTime PersistentRecord::dateValue(const QString& c) const
{
    const QVariant v = m_values.value(c);
    if (isNullValue(v))
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return DateTimeMethods::dateFromDbText(v.toString());
}

QByteArray PersistentRecord::dataValue(const QString& c) const
{
    const QVariant v = m_values.value(c);
    return isNullValue(v) ? QByteArray() : v.toByteArray();
}

QVariantList PersistentRecord::primaryKeyValues() const
{
    QVariantList key;
    for (const QString& c : recordClass().primaryKey)
        key << m_values.value(c);
    return key;
}

QString PersistentRecord::keyString(const QVariantList& key)
{
    QStringList parts;
    for (const QVariant& v : key)
        parts << v.toString();
    return parts.join(QLatin1Char('-'));
}

QString PersistentRecord::primaryKeyString() const
{
    return keyString(primaryKeyValues());
}

// Keys are compared as text, so 7 read as a number equals "7" set as text. A record with a null in
// its key, or of a class without a key, equals nothing, not even itself.
bool PersistentRecord::isEqualToRecord(const PersistentRecord& other) const
{
    if (&recordClass() != &other.recordClass())
        return false;
    const QVariantList a = primaryKeyValues();
    const QVariantList b = other.primaryKeyValues();
    for (int i = 0; i < a.size(); ++i) {
        if (isNullValue(a.at(i)) || a.at(i).toString() != b.at(i).toString())
            return false;
    }
    return !a.isEmpty();
}

bool PersistentRecord::checkRequired(Error* error) const
{
    const RecordClass& cls = recordClass();
    for (const QString& c : cls.notNull) {
        // The id of a new record is given by the database at the insert, so it cannot be asked for
        // yet.
        if (cls.isAutoIncremented && cls.primaryKey.contains(c) && m_isNew)
            continue;
        if (!hasValue(c)) {
            setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageRequiredValueMissing"), 0,
                                                           QStringLiteral("RecordError"))
                                .withArguments({c, cls.table}));
            return false;
        }
    }
    return true;
}

// Answers false when no such row exists and a failure only when the query failed; in both cases
// the record stays as it was.
Fetched<bool> PersistentRecord::fetchStored()
{
    const RecordClass& cls = recordClass();
    const QVariantList key = primaryKeyValues();
    for (const QVariant& v : key) {
        // In SQL "= NULL" matches no row, so an incomplete key is answered without a query.
        if (isNullValue(v))
            return Fetched<bool>::found(false);
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error error;
    const Rows rows = db.query(QStringLiteral("SELECT * FROM %1 WHERE %2 LIMIT 1").arg(cls.table, whereKey(cls.primaryKey)),
                               key, &error);
    if (!error.isNull())
        return Fetched<bool>::failure(std::move(error));
    if (rows.isEmpty())
        return Fetched<bool>::found(false);
    // The row is laid over the held values: a column the row does not have keeps its value.
    for (auto it = rows.first().begin(); it != rows.first().end(); ++it)
        m_values.insert(it.key(), it.value());
    // The new revision must be taken before it is noted as the stored one; the other way round, a
    // freshly loaded record would differ from its stored revision at once.
    touch();
    m_original = m_values;
    m_storedRevision = m_revision;
    m_isNew = false;
    return Fetched<bool>::found(true);
}

// Here a missing row is an error of its own, unlike in fetchStored, so a caller gets true only
// with the values loaded.
bool PersistentRecord::load(Error* error)
{
    const Fetched<bool> loaded = fetchStored();
    if (!loaded.succeeded(error))
        return false;
    if (!loaded.value()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageRecordNotFound")));
        return false;
    }
    return true;
}

// Writes one record in a transaction the caller holds, and leaves its follow-ups with the
// connection. They are added only after the write went through.
bool PersistentRecord::saveOnConnection(DatabaseConnection& db, Error* error)
{
    if (!writeOnConnection(db, error))
        return false;
    // The follow-ups may run after the caller dropped the record. One owned by a shared_ptr is
    // reached through a weak pointer and skipped once gone; one without such an owner is reached
    // by its plain address, so it must outlive the transaction.
    std::weak_ptr<PersistentRecord> weak = weak_from_this();
    PersistentRecord* self = this;
    const bool owned = !weak.expired();
    auto target = [weak, self, owned]() -> PersistentRecord* {
        if (!owned)
            return self;
        auto p = weak.lock();
        return p.get();
    };
    db.afterCommit([target] {
        if (PersistentRecord* r = target())
            r->adoptSaved();
    });
    // After a rollback the row is not there, and m_isNew was never cleared, so the next save of a
    // new record inserts again.
    db.afterRollback([target] {
        if (PersistentRecord* r = target())
            r->m_writtenInOpenTransaction = false;
    });
    return true;
}

// Nothing is sent to the table before the required values and the guard have passed. On false the
// caller's transaction has to be rolled back, since a failed log entry comes after the row was
// already written.
bool PersistentRecord::writeOnConnection(DatabaseConnection& db, Error* error)
{
    const RecordClass& cls = recordClass();
    if (!checkRequired(error))
        return false;
    RecordWriteShape* shape = writeShape(db, cls, TableShape, error);
    if (!shape)
        return false;
    const qsizetype n = shape->columns.size();
    // The record's value per written column (null: the record holds no value for it), and the shape of
    // the statement: which columns it writes.
    QVarLengthArray<const QVariant*, 64> values(n, nullptr);
    // The pointers lead into m_values, so the map must not change until the values are bound.
    // Columns the table does not have are passed over.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const auto found = shape->indexOfColumn.constFind(it.key());
        if (found != shape->indexOfColumn.cend())
            values[found.value()] = &it.value();
    }

    // A new record saved twice in one transaction is inserted the first time and updated the
    // second: m_isNew stays true until the commit, so the second mark is needed to tell the two
    // apart.
    const bool insert = m_isNew && !m_writtenInOpenTransaction;
    if (!cls.datedColumns.isEmpty() && !DatedRecords::mayWrite(db, *this, datesSetByWrite(insert), error))
        return false;
    QByteArray& key = scratchKey(n);
    key[0] = insert ? 'I' : 'U';
    if (!(insert ? insertRow(db, *shape, values, key, error) : updateRow(db, *shape, values, key, error)))
        return false;
    // The log comes after the row so that an id just given by the database is in m_values and
    // reaches the log entry too.
    if (cls.isLogged() && !writeLog(db, insert ? QStringLiteral("I") : QStringLiteral("U"), error))
        return false;

    m_writtenInOpenTransaction = true;
    // Taken after insertRow, which touches the record when it stores a new id; taken earlier, that
    // touch would look like an edit made after the write.
    m_writtenRevision = m_revision;
    return true;
}

namespace {

// Binds the statement's columns from the record's values, from the first mark on; answers the next mark.
int bindRecordColumns(const RecordWriteStatement& statement, std::span<const QVariant* const> values)
{
    int position = 0;
    for (int i : statement.columns)
        statement.query->bindValue(position++, DatabaseConnection::toSqlValue(*values[i]));
    return position;
}

} // namespace

bool PersistentRecord::insertRow(DatabaseConnection& db, RecordWriteShape& shape, std::span<const QVariant* const> values,
                                 QByteArray& key, Error* error)
{
    const RecordClass& cls = recordClass();
    const qsizetype n = shape.columns.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!values[i])
            continue;
        // An unset id is left out of the statement so that the database gives one; an id already
        // set is written as it is.
        if (cls.isAutoIncremented && shape.isKey.at(i) && isNullValue(*values[i]))
            continue;
        key[i + 2] = '1';
    }
    RecordWriteStatement* statement = writeStatement(db, shape, key, error);
    if (!statement)
        return false;
    bindRecordColumns(*statement, values);
    QVariant newId;
    // The new id is asked for only where it has one place to go: a key of a single column that
    // holds no value.
    const bool wantsId = cls.isAutoIncremented && cls.primaryKey.size() == 1 && !hasValue(cls.primaryKey.first());
    if (db.executePrepared(*statement->query, statement->sql, error, wantsId ? &newId : nullptr) < 0)
        return false;
    if (wantsId) {
        m_values.insert(cls.primaryKey.first(), newId);
        touch();
    }
    return true;
}

// Writes every column the record holds, changed or not, apart from untouched key columns. Success
// means that a row was found, or that there was nothing to set.
bool PersistentRecord::updateRow(DatabaseConnection& db, RecordWriteShape& shape, std::span<const QVariant* const> values,
                                 QByteArray& key, Error* error)
{
    const RecordClass& cls = recordClass();
    const qsizetype n = shape.columns.size();
    bool anySet = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!values[i])
            continue;
        // A key column is written only when it was edited since the row was stored.
        if (shape.isKey.at(i)) {
            // A key stored as 4 and now 9 gives "SET id = ?" with 9 and "WHERE id = ?" with 4.
            // Without an original, as for a new record saved again before its commit, the key is
            // left out.
            const auto original = m_original.constFind(shape.columns.at(i));
            if (original == m_original.cend() || original.value() == *values[i])
                continue;
        }
        key[i + 2] = '1';
        anySet = true;
    }
    // An UPDATE with an empty SET list is not valid SQL, so a record with nothing to set ends
    // here.
    if (!anySet)
        return true;
    RecordWriteStatement* statement = writeStatement(db, shape, key, error);
    if (!statement)
        return false;
    // The marks of SET come before those of WHERE: with two columns set, they take positions 0 and
    // 1 and the key goes on from 2.
    int position = bindRecordColumns(*statement, values);
    // The row is found by the key it was stored under.
    for (const QString& k : cls.primaryKey)
        statement->query->bindValue(position++, DatabaseConnection::toSqlValue(
                                                    m_original.contains(k) ? m_original.value(k) : m_values.value(k)));
    const int changed = db.executePrepared(*statement->query, statement->sql, error);
    if (changed < 0)
        return false;
    // No row matched the stored key, for instance because it was deleted meanwhile; without this
    // check the save would report success with nothing written.
    if (changed == 0) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageRecordNotFound")));
        return false;
    }
    return true;
}

// Collects the dates the guard is asked about: every valid one for an insert, for an update those
// that differ from the stored value. Saving an old record with its dates untouched gives an empty
// list.
QList<QDateTime> PersistentRecord::datesSetByWrite(bool insert) const
{
    QList<QDateTime> dates;
    for (const QString& column : recordClass().datedColumns) {
        const QDateTime value = dateValue(column);
        if (!value.isValid())
            continue;
        if (!insert) {
            // Compared as moments: a date read back as text and the same date set again are one.
            const QVariant stored = m_original.value(column);
            // A column without a stored value gives an invalid moment, so a date set there for the
            // first time counts as new.
            const QDateTime before = isNullValue(stored) ? QDateTime()
                : stored.typeId() == QMetaType::QDateTime ? stored.toDateTime()
                                                          : DateTimeMethods::dateFromDbText(stored.toString());
            if (before.isValid() && before == value)
                continue;
        }
        dates.append(value);
    }
    return dates;
}

// Runs after the commit, when the row is certain to be in the database; from here on a save is an
// update.
void PersistentRecord::adoptSaved()
{
    m_writtenInOpenTransaction = false;
    m_isNew = false;
    // The revision of the write is taken, not the current one: a record written at revision 7 and
    // edited to 8 before the commit is stored at 7 and still shows as changed.
    m_storedRevision = m_writtenRevision;
    if (recordClass().enableOriginalRecord)
        m_original = m_values;
}

// Deletes by the key the row was stored under, even if the key was edited since. A row that is
// already gone is no failure: only a negative count is.
bool PersistentRecord::deleteOnConnection(DatabaseConnection& db, Error* error)
{
    const RecordClass& cls = recordClass();
    QVariantList binds;
    for (const QString& k : cls.primaryKey)
        binds << (m_original.contains(k) ? m_original.value(k) : m_values.value(k));
    if (db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(cls.table, whereKey(cls.primaryKey)), binds, error) < 0)
        return false;
    if (cls.isLogged() && !writeLog(db, QStringLiteral("D"), error))
        return false;
    std::weak_ptr<PersistentRecord> weak = weak_from_this();
    PersistentRecord* self = this;
    const bool owned = !weak.expired();
    // The record turns new only once the row is gone for good, so that saving it again inserts it;
    // after a rollback it still stands for its row.
    db.afterCommit([weak, self, owned] {
        auto p = weak.lock();
        PersistentRecord* r = owned ? p.get() : self;
        if (r)
            r->m_isNew = true;
    });
    return true;
}

// Adds a row to the class's log table with the action, the moment and the values the record holds
// now. It must run in the transaction of the write it describes, so that both stay or go together.
bool PersistentRecord::writeLog(DatabaseConnection& db, const QString& action, Error* error) const
{
    RecordWriteShape* shape = writeShape(db, recordClass(), LogShape, error);
    if (!shape)
        return false;
    const qsizetype n = shape->columns.size();
    QVarLengthArray<const QVariant*, 64> values(n, nullptr);
    // The action is one of the layer's own letters: it is part of the statement, like the zero marks.
    QByteArray& key = scratchKey(n);
    key[0] = action == QLatin1String("I") ? 'I' : action == QLatin1String("U") ? 'U' : 'D';
    key[1] = 'L';
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        const auto found = shape->indexOfColumn.constFind(it.key());
        if (found == shape->indexOfColumn.cend())
            continue;
        values[found.value()] = &it.value();
        // Every held column the log takes is marked, nulls included, so an update logs the whole
        // record and not just what changed.
        key[found.value() + 2] = '1';
    }
    RecordWriteStatement* statement = writeStatement(db, *shape, key, error);
    if (!statement)
        return false;
    QSqlQuery& q = *statement->query;
    // Position 0 is log_date, the first mark in the VALUES of a log statement; the record's
    // columns follow from 1.
    q.bindValue(0, DatabaseConnection::currentDateTimeText());
    int position = 1;
    for (int i : statement->columns)
        q.bindValue(position++, DatabaseConnection::toSqlValue(*values[i]));
    return db.executePrepared(q, statement->sql, error) >= 0;
}

// Answers the columns a class writes to its table or its log, worked out once per connection. The
// connection owns the shape; the pointer is null only on failure.
RecordWriteShape* PersistentRecord::writeShape(DatabaseConnection& db, const RecordClass& cls, ShapeKind kind,
                                               Error* error)
{
    // The address of the RecordClass is the identity here, so a class must be the same object at
    // the same address each time it is asked for.
    std::shared_ptr<RecordWriteShape>& shape = db.recordWriteShape(quintptr(&cls) + quintptr(kind));
    if (shape)
        return shape.get();
    const QString table = kind == LogShape ? cls.logModelClass().table : cls.table;
    const QStringList columns = db.columnsOfTable(table);
    // A table without columns is taken as missing. The slot stays empty, so the next write looks
    // again.
    if (columns.isEmpty()) {
        setError(error, DatabaseConnection::errorFromSql(QStringLiteral("no such table"), table));
        return nullptr;
    }
    // A log row takes its own columns from the log; the record fills the rest, never what it only carries.
    static const QStringList own = {QStringLiteral("log_id"),           QStringLiteral("log_action"),
                                    QStringLiteral("log_date"),         QStringLiteral("log_transfer"),
                                    QStringLiteral("log_transfer_date"), QStringLiteral("log_transfer2"),
                                    QStringLiteral("log_transfer2_date")};
    auto made = std::make_shared<RecordWriteShape>();
    made->table = table;
    for (const QString& c : columns) {
        if (cls.columnsThatExistInModelButNotInDatabase.contains(c)
            || (kind == LogShape && (own.contains(c) || cls.columnsKeptOutOfLog.contains(c))))
            continue;
        // The index is the size before the append, so it is the column's place in columns, in
        // isKey and, two further on, in the statement key.
        made->indexOfColumn.insert(c, int(made->columns.size()));
        made->columns << c;
        made->isKey << (kind == TableShape && cls.primaryKey.contains(c));
    }
    shape = made;
    return shape.get();
}

// Finds or prepares the statement for one set of columns. For a table with columns a, b and c, an
// insert of a and c has the key "IT101" and gives "INSERT INTO t (a,c) VALUES (?,?)". The same
// marks always mean the same SQL, so the key alone is enough to find it.
RecordWriteStatement* PersistentRecord::writeStatement(DatabaseConnection& db, RecordWriteShape& shape,
                                                       const QByteArray& key, Error* error) const
{
    if (const auto found = shape.statements.constFind(key); found != shape.statements.cend())
        return found.value().get();
    auto statement = std::make_shared<RecordWriteStatement>();
    QStringList names;
    for (int i = 0; i < shape.columns.size(); ++i) {
        if (key.at(i + 2) == '1') {
            statement->columns << i;
            names << shape.columns.at(i);
        }
    }
    const char kind = key.at(0);
    // For columns a and b of an update this gives
    // "(log_action,log_date,log_transfer,log_transfer2,a,b) VALUES ('U',?,0,0,?,?)"; names and
    // marks bring their own leading comma, so an empty list still leaves valid SQL.
    if (key.at(1) == 'L') {
        // A new log row: its action, when, and not yet transferred anywhere.
        const QString columns = names.isEmpty() ? QString() : QLatin1Char(',') + names.join(QLatin1Char(','));
        const QString marks = QStringLiteral(",?").repeated(names.size());
        statement->sql = QStringLiteral("INSERT INTO %1 (log_action,log_date,log_transfer,log_transfer2%2) "
                                        "VALUES ('%3',?,0,0%4)")
                             .arg(shape.table, columns, QString(QLatin1Char(kind)), marks);
    } else if (kind == 'U') {
        QStringList sets;
        for (const QString& c : names)
            sets << c + QStringLiteral(" = ?");
        statement->sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                             .arg(shape.table, sets.join(QStringLiteral(", ")), whereKey(recordClass().primaryKey));
    } else {
        // Three names give "?,?,?," and the last comma is cut off. An insert without values needs
        // DEFAULT VALUES, since an empty column list is not valid in SQLite.
        const QString marks = names.isEmpty() ? QString() : QStringLiteral("?,").repeated(names.size()).chopped(1);
        statement->sql = names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(shape.table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(shape.table, names.join(QLatin1Char(',')), marks);
    }
    statement->query = db.prepareStatement(statement->sql, error);
    if (!statement->query)
        return nullptr;
    // A class written in many shapes keeps a bounded number of statements.
    if (shape.statements.size() > 64)
        shape.statements.clear();
    // Inserted after the clearing, so the map holds the statement handed out. A pointer from an
    // earlier call may be gone by then, so use each one before asking for the next.
    shape.statements.insert(key, statement);
    return statement.get();
}

// The record must be owned by a shared_ptr: shared_from_this throws otherwise.
bool PersistentRecord::save(Error* error)
{
    return saveModelsArray({shared_from_this()}, error);
}

bool PersistentRecord::saveModelsArray(const RecordList& records, Error* error)
{
    return saveAndDeleteModelsArrays(records, {}, error);
}

bool PersistentRecord::deleteModelsArray(const RecordList& records, Error* error)
{
    return saveAndDeleteModelsArrays({}, records, error);
}

// Saves and deletes in one transaction, saves first; the first failure ends it with false and its
// error. Null entries in either list are passed over.
bool PersistentRecord::saveAndDeleteModelsArrays(const RecordList& toSave, const RecordList& toDelete, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    return db.inTransaction(
        [&](Error* e) {
            // One pair of follow-ups for the whole list rather than one per record: a list may hold thousands.
            auto written = std::make_shared<QList<std::weak_ptr<PersistentRecord>>>();
            written->reserve(toSave.size());
            // Added before the first write, so that when the third of five records fails, the two
            // already written lose their mark too. The list is shared with the follow-up and fills
            // as the writes go on.
            db.afterRollback([written] {
                for (const auto& w : *written) {
                    if (const auto r = w.lock())
                        r->m_writtenInOpenTransaction = false;
                }
            });
            for (const auto& r : toSave) {
                if (!r)
                    continue;
                if (!r->writeOnConnection(db, e))
                    return false;
                written->append(r);
            }
            // Added only when every save went through. The list holds weak pointers, so a record
            // dropped before the commit is skipped.
            db.afterCommit([written] {
                for (const auto& w : *written) {
                    if (const auto r = w.lock())
                        r->adoptSaved();
                }
            });
            for (const auto& r : toDelete) {
                if (r && !r->deleteOnConnection(db, e))
                    return false;
            }
            return true;
        },
        error);
}

// Copies the held values, nulls and key columns included, unless listed in exceptColumns. Columns
// the other record does not hold stay, and whether this record is new does not change.
void PersistentRecord::copyFromModel(const PersistentRecord& other, const QStringList& exceptColumns)
{
    for (auto it = other.m_values.begin(); it != other.m_values.end(); ++it) {
        if (!exceptColumns.contains(it.key()))
            m_values.insert(it.key(), it.value());
    }
    touch();
}

// The values go back but the revision moves forward, so whoever compares revisions notices the
// reset.
void PersistentRecord::resetToOriginalRecord()
{
    m_values = m_original;
    touch();
}

// Makes a stored record from a row already read, without a query. The row must carry the key
// columns, as a later update finds its row by them.
std::shared_ptr<PersistentRecord> PersistentRecord::fromRow(const RecordClass& cls, const QVariantMap& row)
{
    auto r = cls.make();
    r->m_values = row;
    r->touch();
    r->m_original = row;
    r->m_storedRevision = r->m_revision;
    r->m_isNew = false;
    return r;
}

// Keeps three outcomes apart: the record, a null record when no row has this key, and a failure
// when the read failed.
Fetched<std::shared_ptr<PersistentRecord>> PersistentRecord::fetchWithPrimaryKey(const RecordClass& cls,
                                                                                 const QVariantList& key)
{
    auto r = cls.make();
    // Values beyond the class's key columns are ignored.
    for (int i = 0; i < cls.primaryKey.size() && i < key.size(); ++i)
        r->setColumnValue(cls.primaryKey.at(i), key.at(i));
    const Fetched<bool> loaded = r->fetchStored();
    if (loaded.failed())
        return Fetched<std::shared_ptr<PersistentRecord>>::failure(loaded.error());
    return Fetched<std::shared_ptr<PersistentRecord>>::found(loaded.value() ? r : nullptr);
}

// Null stands for a missing row as well as for a failed read; only the error tells them apart.
std::shared_ptr<PersistentRecord> PersistentRecord::loadWithPrimaryKey(const RecordClass& cls, const QVariantList& key,
                                                                       Error* error)
{
    auto r = cls.make();
    for (int i = 0; i < cls.primaryKey.size() && i < key.size(); ++i)
        r->setColumnValue(cls.primaryKey.at(i), key.at(i));
    if (!r->load(error))
        return nullptr;
    return r;
}

QHash<QString, std::shared_ptr<PersistentRecord>>& PersistentRecord::allCachedModelsForClassMutableDictionary(
    const RecordClass& cls)
{
    QMutexLocker lock(&cacheMutex());
    return caches()[cls.className];
}

// Callers asking for the same key get the same object while it stays cached, so an edit by one is
// seen by the others. A missing row or a failed read gives null and is not cached, so the next
// call tries again.
std::shared_ptr<PersistentRecord> PersistentRecord::cachedModelForPrimaryKeyValue(const RecordClass& cls,
                                                                                  const QVariantList& key)
{
    for (const QVariant& v : key) {
        if (isNullValue(v) || v.toString().isEmpty())
            return nullptr;
    }
    const QString k = keyString(key);
    {
        // The lock ends with this block, so that other threads are not held up while the record is
        // read from the database.
        QMutexLocker lock(&cacheMutex());
        auto& cache = caches()[cls.className];
        auto it = cache.find(k);
        if (it != cache.end())
            return it.value();
    }
    auto r = loadWithPrimaryKey(cls, key);
    if (!r)
        return nullptr;
    QMutexLocker lock(&cacheMutex());
    auto& cache = caches()[cls.className];
    // Another thread may have cached the same key during the read. Its record is kept and this one
    // dropped, so that all share one object.
    auto it = cache.find(k);
    if (it != cache.end())
        return it.value();
    cache.insert(k, r);
    return r;
}

// Records already handed out live on with their holders; the next look-up reads the row again.
void PersistentRecord::uncacheClassModelDictionary(const RecordClass& cls)
{
    QMutexLocker lock(&cacheMutex());
    caches().remove(cls.className);
    cacheGenerations().fetchAndAddOrdered(1);
}

// Drops the caches of the classes stored in the given tables. The table is read from any one
// cached record, since the cache itself knows just the class name.
void uncacheRecordsOfTables(const QSet<QString>& tables)
{
    QMutexLocker lock(&cacheMutex());
    for (auto it = caches().begin(); it != caches().end();) {
        // A class's records all come from its table; an empty cache holds nothing stale.
        const bool written = !it.value().isEmpty() && tables.contains(it.value().cbegin().value()->recordClass().table);
        it = written ? caches().erase(it) : std::next(it);
    }
    cacheGenerations().fetchAndAddOrdered(1);
}

// Drops single records by table and key, and whole caches for wholeTables, which goes first when a
// table is in both. The keys must be written as keyString writes them, with the values in key
// order and joined by '-'.
void uncacheRecordsWithKeys(const QHash<QString, QSet<QString>>& keysByTable, const QSet<QString>& wholeTables)
{
    QMutexLocker lock(&cacheMutex());
    for (auto it = caches().begin(); it != caches().end();) {
        auto& cache = it.value();
        const QString table = cache.isEmpty() ? QString() : cache.cbegin().value()->recordClass().table;
        if (!table.isEmpty() && wholeTables.contains(table)) {
            it = caches().erase(it);
            continue;
        }
        const auto keys = keysByTable.constFind(table);
        if (!table.isEmpty() && keys != keysByTable.cend()) {
            // The smaller side is walked: a piece writes a few thousand rows, a cache may hold as many.
            if (keys->size() < cache.size()) {
                // With 3 keys and 5000 cached records this makes 3 removals instead of 5000
                // look-ups.
                for (const QString& k : *keys)
                    cache.remove(k);
            } else {
                for (auto c = cache.begin(); c != cache.end();)
                    c = keys->contains(c.key()) ? cache.erase(c) : std::next(c);
            }
        }
        ++it;
    }
    // Moves on even when nothing was dropped: the rows were written, and values taken from them
    // elsewhere may be out of date.
    cacheGenerations().fetchAndAddOrdered(1);
}

void PersistentRecord::uncacheAllModels()
{
    QMutexLocker lock(&cacheMutex());
    caches().clear();
    cacheGenerations().fetchAndAddOrdered(1);
}

// Needs no lock. Whoever keeps something made from cached records can note this number and build
// it anew once the number differs.
quint64 recordCacheGeneration()
{
    return cacheGenerations().loadAcquire();
}
