#include "db/PersistentRecord.h"

#include "core/Globals.h"
#include "db/DatabaseConnection.h"

#include <QMutex>

#include <atomic>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QMutex& cacheMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QHash<QString, std::shared_ptr<PersistentRecord>>>& caches()
{
    static QHash<QString, QHash<QString, std::shared_ptr<PersistentRecord>>> c;
    return c;
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QString whereKey(const QStringList& key)
{
    QStringList parts;
    for (const QString& c : key)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

void PersistentRecord::applyDefaultValues()
{
    const QStringList cols = DatabaseConnection::forCurrentThread().columnsOfTable(recordClass().table);
    const Globals& g = Globals::sharedSingletonInstance();
    auto fill = [&](const QString& column, const QVariant& v) {
        if (cols.contains(column) && !isNullValue(v) && !hasValue(column))
            setColumnValue(column, v);
    };
    fill(QStringLiteral("store"), g.storeCode().isEmpty() ? QVariant() : QVariant(g.storeCode()));
    fill(QStringLiteral("pda"), g.pda().isEmpty() ? QVariant() : QVariant(g.pda()));
    fill(QStringLiteral("iuser"), g.iuserCode().isEmpty() ? QVariant() : QVariant(g.iuserCode()));
    fill(QStringLiteral("curdate"), QDateTime::currentDateTime());
    prepareInsert();
}

void PersistentRecord::setColumnValue(const QString& column, const QVariant& value)
{
    m_values.insert(column, isNullValue(value) ? QVariant() : value);
    touch();
}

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

QDateTime PersistentRecord::dateValue(const QString& c) const
{
    const QVariant v = m_values.value(c);
    if (isNullValue(v))
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    for (const QString& f : {kDateFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
        const QDateTime d = QDateTime::fromString(s, f);
        if (d.isValid())
            return d;
    }
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.startOfDay() : QDateTime();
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

bool PersistentRecord::load(Error* error)
{
    const RecordClass& cls = recordClass();
    const QVariantList key = primaryKeyValues();
    for (const QVariant& v : key) {
        if (isNullValue(v)) {
            setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageRecordNotFound")));
            return false;
        }
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const Rows rows = db.query(QStringLiteral("SELECT * FROM %1 WHERE %2 LIMIT 1").arg(cls.table, whereKey(cls.primaryKey)),
                               key, error);
    if (rows.isEmpty()) {
        if (error && error->isNull())
            *error = Error::errorWithTranslationKey(QStringLiteral("alertMessageRecordNotFound"));
        return false;
    }
    for (auto it = rows.first().begin(); it != rows.first().end(); ++it)
        m_values.insert(it.key(), it.value());
    touch();
    m_original = m_values;
    m_isNew = false;
    return true;
}

bool PersistentRecord::saveOnConnection(DatabaseConnection& db, Error* error)
{
    const RecordClass& cls = recordClass();
    if (!checkRequired(error))
        return false;
    QStringList columns = db.columnsOfTable(cls.table);
    if (columns.isEmpty()) {
        setError(error, DatabaseConnection::errorFromSql(QStringLiteral("no such table"), cls.table));
        return false;
    }
    for (const QString& c : cls.columnsThatExistInModelButNotInDatabase)
        columns.removeAll(c);

    const bool insert = m_isNew && !m_writtenInOpenTransaction;
    if (insert) {
        QStringList names;
        QStringList marks;
        QVariantList binds;
        for (const QString& c : columns) {
            if (!m_values.contains(c))
                continue;
            if (cls.isAutoIncremented && cls.primaryKey.contains(c) && !hasValue(c))
                continue;
            names << c;
            marks << QStringLiteral("?");
            binds << m_values.value(c);
        }
        QVariant newId;
        const QString sql = names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(cls.table)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(cls.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (db.execute(sql, binds, error, &newId) < 0)
            return false;
        if (cls.isAutoIncremented && cls.primaryKey.size() == 1 && !hasValue(cls.primaryKey.first())) {
            m_values.insert(cls.primaryKey.first(), newId);
            touch();
        }
    } else {
        QStringList sets;
        QVariantList binds;
        for (const QString& c : columns) {
            if (!m_values.contains(c))
                continue;
            // A key column is written only when it was edited since the row was stored.
            if (cls.primaryKey.contains(c) && (!m_original.contains(c) || m_original.value(c) == m_values.value(c)))
                continue;
            sets << c + QStringLiteral(" = ?");
            binds << m_values.value(c);
        }
        // The row is found by the key it was stored under.
        for (const QString& k : cls.primaryKey)
            binds << (m_original.contains(k) ? m_original.value(k) : m_values.value(k));
        if (!sets.isEmpty()) {
            const int changed = db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                               .arg(cls.table, sets.join(QStringLiteral(", ")), whereKey(cls.primaryKey)),
                                           binds, error);
            if (changed < 0)
                return false;
            if (changed == 0) {
                setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageRecordNotFound")));
                return false;
            }
        }
    }
    if (cls.isLogged() && !writeLog(db, insert ? QStringLiteral("I") : QStringLiteral("U"), error))
        return false;

    m_writtenInOpenTransaction = true;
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
    db.afterRollback([target] {
        if (PersistentRecord* r = target())
            r->m_writtenInOpenTransaction = false;
    });
    return true;
}

void PersistentRecord::adoptSaved()
{
    m_writtenInOpenTransaction = false;
    m_isNew = false;
    if (recordClass().enableOriginalRecord)
        m_original = m_values;
}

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
    db.afterCommit([weak, self, owned] {
        auto p = weak.lock();
        PersistentRecord* r = owned ? p.get() : self;
        if (r)
            r->m_isNew = true;
    });
    return true;
}

bool PersistentRecord::writeLog(DatabaseConnection& db, const QString& action, Error* error) const
{
    const RecordClass& log = recordClass().logModelClass();
    const QStringList logColumns = db.columnsOfTable(log.table);
    if (logColumns.isEmpty()) {
        setError(error, DatabaseConnection::errorFromSql(QStringLiteral("no such table"), log.table));
        return false;
    }
    static const QStringList own = {QStringLiteral("log_id"),           QStringLiteral("log_action"),
                                    QStringLiteral("log_date"),         QStringLiteral("log_transfer"),
                                    QStringLiteral("log_transfer_date"), QStringLiteral("log_transfer2"),
                                    QStringLiteral("log_transfer2_date")};
    QStringList names = {QStringLiteral("log_action"), QStringLiteral("log_date"), QStringLiteral("log_transfer"),
                         QStringLiteral("log_transfer2")};
    QVariantList binds = {action, QDateTime::currentDateTime(), 0, 0};
    for (const QString& c : logColumns) {
        if (own.contains(c) || !m_values.contains(c) || recordClass().columnsThatExistInModelButNotInDatabase.contains(c))
            continue;
        names << c;
        binds << m_values.value(c);
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    return db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(log.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      binds, error) >= 0;
}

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

bool PersistentRecord::saveAndDeleteModelsArrays(const RecordList& toSave, const RecordList& toDelete, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    return db.inTransaction(
        [&](Error* e) {
            for (const auto& r : toSave) {
                if (r && !r->saveOnConnection(db, e))
                    return false;
            }
            for (const auto& r : toDelete) {
                if (r && !r->deleteOnConnection(db, e))
                    return false;
            }
            return true;
        },
        error);
}

void PersistentRecord::copyFromModel(const PersistentRecord& other, const QStringList& exceptColumns)
{
    for (auto it = other.m_values.begin(); it != other.m_values.end(); ++it) {
        if (!exceptColumns.contains(it.key()))
            m_values.insert(it.key(), it.value());
    }
    touch();
}

void PersistentRecord::resetToOriginalRecord()
{
    m_values = m_original;
    touch();
}

std::shared_ptr<PersistentRecord> PersistentRecord::fromRow(const RecordClass& cls, const QVariantMap& row)
{
    auto r = cls.make();
    r->m_values = row;
    r->touch();
    r->m_original = row;
    r->m_isNew = false;
    return r;
}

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

std::shared_ptr<PersistentRecord> PersistentRecord::cachedModelForPrimaryKeyValue(const RecordClass& cls,
                                                                                  const QVariantList& key)
{
    for (const QVariant& v : key) {
        if (isNullValue(v) || v.toString().isEmpty())
            return nullptr;
    }
    const QString k = keyString(key);
    {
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
    auto it = cache.find(k);
    if (it != cache.end())
        return it.value();
    cache.insert(k, r);
    return r;
}

void PersistentRecord::uncacheClassModelDictionary(const RecordClass& cls)
{
    QMutexLocker lock(&cacheMutex());
    caches().remove(cls.className);
}

void PersistentRecord::uncacheAllModels()
{
    QMutexLocker lock(&cacheMutex());
    caches().clear();
}
