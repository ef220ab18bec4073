#pragma once

#include "core/Error.h"
#include "db/Fetched.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class DatabaseConnection;
class PersistentRecord;
struct RecordWriteShape;
struct RecordWriteStatement;

// What a record class says of itself (the class answers of the mapper). Column lists come from the
// schema itself, so the table is declared in one place only.
struct RecordClass {
    // Default initialisers let a definition name only the fields it sets without a warning.
    QString className{};
    QString table{};
    QStringList primaryKey{};
    QStringList notNull{};
    const RecordClass& (*logModelClass)() = nullptr;
    bool isAutoIncremented = false;
    bool enableOriginalRecord = true;
    // Values a query may bring along (joined descriptions, sums); kept on the record, never written.
    QStringList columnsThatExistInModelButNotInDatabase{};
    // Large values the record keeps and its log rows leave empty: stored once, read from the record.
    QStringList columnsKeptOutOfLog{};
    // The columns that date the record by the device's clock: a write that sets one asks the dated-record
    // guard first (DatedRecords).
    QStringList datedColumns{};
    std::function<std::shared_ptr<PersistentRecord>()> make{};

    bool isLogged() const { return logModelClass != nullptr; }
};

using RecordList = QList<std::shared_ptr<PersistentRecord>>;

// The base of every record: a row of one table, its values by column name, the values it had when
// loaded or last saved (`originalRecordDictionary`), and whether the next save inserts or updates.
class PersistentRecord : public std::enable_shared_from_this<PersistentRecord> {
public:
    PersistentRecord() = default;
    virtual ~PersistentRecord() = default;
    virtual const RecordClass& recordClass() const = 0;

    // Base defaults: `store`, `pda`, `iuser` and `curdate` where the table has them. The record is new.
    // Subclasses override it, calling the base first.
    virtual void applyDefaultValues();

    QVariant columnValue(const QString& column) const { return m_values.value(column); }
    // A number that changes with every change of the record's values and is never the same for two
    // states of any records: a screen compares it to see cheaply whether a record it shows has changed.
    quint64 revision() const { return m_revision; }
    void setColumnValue(const QString& column, const QVariant& value);
    // Sets the value only when it differs from the held one (a number by its value, whatever its type),
    // so that a recomputation that lands on the same values leaves the record unchanged; true when set.
    bool updateColumnValue(const QString& column, const QVariant& value);
    bool hasValue(const QString& column) const;
    QVariantMap recordDictionary() const { return m_values; }

    // Marks. A record made by `initWithDefaultValues` stays new until a save commits, whatever
    // `prepareUpdate` says; `prepareInsert` makes any record new.
    void prepareInsert();
    void prepareUpdate();
    bool isNew() const { return m_isNew; }

    // Loads the row of the record's key: true when loaded, false (and no change) when there is no such row, a
    // failure (and no change) when the read failed.
    Fetched<bool> fetchStored();
    // As `fetchStored`, false for both: `error` says which (alertMessageRecordNotFound when there is no row).
    [[nodiscard]] bool load(Error* error = nullptr);
    bool saveOnConnection(DatabaseConnection& db, Error* error = nullptr);
    bool deleteOnConnection(DatabaseConnection& db, Error* error = nullptr);
    bool save(Error* error = nullptr);

    // The whole list in one transaction, in list order: every record written, or none.
    static bool saveModelsArray(const RecordList& records, Error* error = nullptr);
    static bool deleteModelsArray(const RecordList& records, Error* error = nullptr);
    // Saves some and deletes others in one transaction (saves first).
    static bool saveAndDeleteModelsArrays(const RecordList& toSave, const RecordList& toDelete,
                                          Error* error = nullptr);

    void copyFromModel(const PersistentRecord& other, const QStringList& exceptColumns);
    void copyAllFromModel(const PersistentRecord& other) { copyFromModel(other, {}); }

    QVariantMap originalRecordDictionary() const { return m_original; }
    void resetToOriginalRecord();
    // Whether the values differ from the remembered ones.
    bool hasChanges() const { return m_values != m_original; }
    // Nothing was set since the record was loaded or its save committed: its row holds its values. A
    // cheap answer for a caller that writes many records and skips those unchanged; false does not mean
    // a value differs.
    bool isUnchangedSinceStored() const { return !m_isNew && m_storedRevision == m_revision; }

    QVariantList primaryKeyValues() const;
    QString primaryKeyString() const;
    bool isEqualToRecord(const PersistentRecord& other) const;

    // Per-class cache: one object per key until the class's cache is emptied.
    static QHash<QString, std::shared_ptr<PersistentRecord>>& allCachedModelsForClassMutableDictionary(
        const RecordClass& cls);
    static std::shared_ptr<PersistentRecord> cachedModelForPrimaryKeyValue(const RecordClass& cls,
                                                                           const QVariantList& key);
    static void uncacheClassModelDictionary(const RecordClass& cls);
    static void uncacheAllModels();

    static std::shared_ptr<PersistentRecord> fromRow(const RecordClass& cls, const QVariantMap& row);
    // The record of a key: null when there is no such row, a failure when the read failed. For code that decides.
    static Fetched<std::shared_ptr<PersistentRecord>> fetchWithPrimaryKey(const RecordClass& cls,
                                                                          const QVariantList& key);
    // Quiet: null when there is no such row and when the read failed (`error` says which). For screens that show.
    static std::shared_ptr<PersistentRecord> loadWithPrimaryKey(const RecordClass& cls, const QVariantList& key,
                                                                Error* error = nullptr);
    static QString keyString(const QVariantList& key);

protected:
    QString textValue(const QString& c) const;
    std::optional<qint64> intValue(const QString& c) const;
    std::optional<double> numberValue(const QString& c) const;
    QDateTime dateValue(const QString& c) const;
    QByteArray dataValue(const QString& c) const;

private:
    enum ShapeKind { TableShape = 0, LogShape = 1 };
    static RecordWriteShape* writeShape(DatabaseConnection& db, const RecordClass& cls, ShapeKind kind, Error* error);
    RecordWriteStatement* writeStatement(DatabaseConnection& db, RecordWriteShape& shape, const QByteArray& key,
                                         Error* error) const;
    bool writeLog(DatabaseConnection& db, const QString& action, Error* error) const;
    // The row and its log row, without the follow-ups of the transaction (the caller registers them).
    bool writeOnConnection(DatabaseConnection& db, Error* error);
    // The row's own statement; `values` holds the record's value per column of `shape` (null: none held),
    // `key` the statement's key with its kind set, its columns marked here.
    bool insertRow(DatabaseConnection& db, RecordWriteShape& shape, std::span<const QVariant* const> values,
                   QByteArray& key, Error* error);
    bool updateRow(DatabaseConnection& db, RecordWriteShape& shape, std::span<const QVariant* const> values,
                   QByteArray& key, Error* error);
    bool checkRequired(Error* error) const;
    // The dated columns' values this write sets: every one of a new row, the changed ones of a stored row.
    QList<QDateTime> datesSetByWrite(bool insert) const;
    void adoptSaved();

    void touch();

    QVariantMap m_values;
    QVariantMap m_original;
    quint64 m_revision = 0;
    // The revision the row holds: the one loaded, or the one written by a save that committed.
    quint64 m_storedRevision = 0;
    quint64 m_writtenRevision = 0;
    bool m_isNew = true;
    bool m_writtenInOpenTransaction = false;
};

// Declares the class answers and typed factories of a record class. A record that holds money, a number, a
// date, a mark or a journal entry declares itself with TAMEIO_FETCHED_RECORD instead: it has no quiet
// `loadWithKey`, so no caller can take a failed read for "none".
#define TAMEIO_RECORD(Class)                                                                           \
    TAMEIO_RECORD_ANSWERS(Class)                                                                       \
    TAMEIO_RECORD_QUIET_KEY_READ(Class)                                                                \
                                                                                                       \
private:

#define TAMEIO_FETCHED_RECORD(Class)                                                                   \
    TAMEIO_RECORD_ANSWERS(Class)                                                                       \
                                                                                                       \
private:

#define TAMEIO_RECORD_QUIET_KEY_READ(Class)                                                            \
    /* Quiet: null also when the read failed (`error` says which). For screens that only show. */     \
    static std::shared_ptr<Class> loadWithKey(const QVariantList& key, Error* error = nullptr)         \
    {                                                                                                  \
        return std::static_pointer_cast<Class>(                                                        \
            PersistentRecord::loadWithPrimaryKey(staticRecordClass(), key, error));                    \
    }

#define TAMEIO_RECORD_ANSWERS(Class)                                                                   \
public:                                                                                                \
    static const RecordClass& staticRecordClass();                                                     \
    const RecordClass& recordClass() const override { return staticRecordClass(); }                    \
    static QString table() { return staticRecordClass().table; }                                       \
    static QStringList primaryKey() { return staticRecordClass().primaryKey; }                         \
    static QStringList notNull() { return staticRecordClass().notNull; }                               \
    static bool isAutoIncremented() { return staticRecordClass().isAutoIncremented; }                  \
    static QStringList columnsThatExistInModelButNotInDatabase()                                       \
    {                                                                                                  \
        return staticRecordClass().columnsThatExistInModelButNotInDatabase;                            \
    }                                                                                                  \
    static std::shared_ptr<Class> create() { return std::make_shared<Class>(); }                       \
    static std::shared_ptr<Class> initWithDefaultValues()                                              \
    {                                                                                                  \
        auto r = create();                                                                             \
        r->applyDefaultValues();                                                                       \
        return r;                                                                                      \
    }                                                                                                  \
    /* The record of a key, null when there is none, or the read's failure: for code that decides. */ \
    static Fetched<std::shared_ptr<Class>> fetchWithKey(const QVariantList& key)                       \
    {                                                                                                  \
        const auto f = PersistentRecord::fetchWithPrimaryKey(staticRecordClass(), key);                \
        if (f.failed())                                                                                \
            return Fetched<std::shared_ptr<Class>>::failure(f.error());                                \
        return Fetched<std::shared_ptr<Class>>::found(std::static_pointer_cast<Class>(f.value()));     \
    }                                                                                                  \
    static std::shared_ptr<Class> cachedModelForPrimaryKeyValue(const QVariantList& key)               \
    {                                                                                                  \
        return std::static_pointer_cast<Class>(                                                        \
            PersistentRecord::cachedModelForPrimaryKeyValue(staticRecordClass(), key));                \
    }                                                                                                  \
    static void uncacheClassModelDictionary()                                                          \
    {                                                                                                  \
        PersistentRecord::uncacheClassModelDictionary(staticRecordClass());                            \
    }                                                                                                  \
    static QList<std::shared_ptr<Class>> castList(const RecordList& list)                              \
    {                                                                                                  \
        QList<std::shared_ptr<Class>> out;                                                             \
        for (const auto& r : list)                                                                     \
            out.append(std::static_pointer_cast<Class>(r));                                            \
        return out;                                                                                    \
    }

// Defines the class answers; the braces hold RecordClass fields: TAMEIO_DEFINE_RECORD(Ct, {.table = "ct", ...})
#define TAMEIO_DEFINE_RECORD(Class, ...)                                                               \
    const RecordClass& Class::staticRecordClass()                                                      \
    {                                                                                                  \
        static const RecordClass cls = [] {                                                            \
            RecordClass c __VA_ARGS__;                                                                 \
            c.className = QStringLiteral(#Class);                                                      \
            c.make = [] { return std::static_pointer_cast<PersistentRecord>(std::make_shared<Class>()); }; \
            return c;                                                                                  \
        }();                                                                                           \
        return cls;                                                                                    \
    }

// Typed column accessors: the getter keeps the column name, the setter is named by hand.
// Text: a null QString is SQL NULL. Numbers: std::nullopt is NULL, never 0.
#define TAMEIO_TEXT(name, setter)                                                                      \
    QString name() const { return textValue(QStringLiteral(#name)); }                                  \
    void setter(const QString& v) { setColumnValue(QStringLiteral(#name), v.isNull() ? QVariant() : QVariant(v)); }
#define TAMEIO_INT(name, setter)                                                                       \
    std::optional<qint64> name() const { return intValue(QStringLiteral(#name)); }                     \
    void setter(std::optional<qint64> v) { setColumnValue(QStringLiteral(#name), v ? QVariant(*v) : QVariant()); }
#define TAMEIO_NUMBER(name, setter)                                                                    \
    std::optional<double> name() const { return numberValue(QStringLiteral(#name)); }                  \
    void setter(std::optional<double> v) { setColumnValue(QStringLiteral(#name), v ? QVariant(*v) : QVariant()); }
#define TAMEIO_DATE(name, setter)                                                                      \
    QDateTime name() const { return dateValue(QStringLiteral(#name)); }                                \
    void setter(const QDateTime& v) { setColumnValue(QStringLiteral(#name), v.isValid() ? QVariant(v) : QVariant()); }
#define TAMEIO_DATA(name, setter)                                                                      \
    QByteArray name() const { return dataValue(QStringLiteral(#name)); }                               \
    void setter(const QByteArray& v) { setColumnValue(QStringLiteral(#name), v.isNull() ? QVariant() : QVariant(v)); }
