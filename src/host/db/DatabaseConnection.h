#pragma once

#include "core/Error.h"
#include "db/Fetched.h"
#include "db/SqliteReads.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QElapsedTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class PersistentRecord;
struct RecordClass;
struct RecordWriteShape;

struct sqlite3;

using Row = QVariantMap;
using Rows = QList<Row>;

// One open connection to the local database. Each thread has its own (SQLite connections must not
// cross threads); `forCurrentThread` hands it out. Every value reaches SQLite as a bound parameter.
class DatabaseConnection {
public:
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // The database file every connection opens. Changing it reopens each thread's connection on next use.
    static void setDatabaseFile(const QString& path);
    static QString databaseFile();
    static DatabaseConnection& forCurrentThread();
    // Closes this thread's connection now. A worker calls it when its work ends: a thread-local connection
    // would otherwise be closed only after the thread reports itself finished, racing the program's exit.
    static void closeForCurrentThread();
    // A connection of its own to a file (or ":memory:"), apart from the thread's: a schema to compare with,
    // a copy to check. Used on the thread that made it only.
    static std::unique_ptr<DatabaseConnection> openSeparate(const QString& path);
    QString path() const { return m_path; }
    // `AppDBConnection` of the host.
    static DatabaseConnection& appDBConnection() { return forCurrentThread(); }

    // The write-ahead log may pass this while one large transaction runs (an upgrade, a packet); the
    // checkpoint after it cuts the file back to it.
    static constexpr qint64 WalSizeLimit = 64LL * 1024 * 1024;
    // Copies the whole write-ahead log into the database and empties its file. It waits for a writer on
    // the way: for quiet moments only (the start before the first screen, the end).
    bool checkpointTruncate(Error* error = nullptr);

    // Two kinds of read. The `fetch` ones answer a `Fetched`: what was found, or that the read failed, which the
    // caller must look at; code that decides money, a mark, a date or a journal entry reads through them. The
    // quiet ones (`query`, `queryAs`, `queryAsModelClass`) answer an empty list when the read failed, as when
    // nothing is there (`error` says which when given): for screens and lists that only show.
    //
    // Rows as dictionaries keyed by column name; SQL NULL stays a null QVariant (never 0 or "").
    Fetched<Rows> fetchRows(const QString& sql, const QVariantList& binds = {});
    Rows query(const QString& sql, const QVariantList& binds = {}, Error* error = nullptr);
    // Each row's values in column order, straight off the statement: for a read of thousands of rows, where a
    // dictionary per row would cost more than the row. False (and `error`) when the read failed.
    [[nodiscard]] bool forEachRow(const QString& sql, const QVariantList& binds,
                                  const std::function<void(const QVariantList&)>& row, Error* error = nullptr);
    // As `forEachRow`, until `row` answers false: a read of a long range that needs its first few matches.
    // A row handler may read again on this connection (any text), but not write.
    [[nodiscard]] bool forEachRowWhile(const QString& sql, const QVariantList& binds,
                                       const std::function<bool(const QVariantList&)>& row, Error* error = nullptr);
    // Rows as records of a class; columns the table lacks are kept on the record but never written.
    Fetched<QList<std::shared_ptr<PersistentRecord>>> fetchAsModelClass(const QString& sql, const RecordClass& cls,
                                                                        const QVariantList& binds = {});
    template <class T>
    Fetched<QList<std::shared_ptr<T>>> fetchAs(const QString& sql, const QVariantList& binds = {});
    QList<std::shared_ptr<PersistentRecord>> queryAsModelClass(const QString& sql, const RecordClass& cls,
                                                               const QVariantList& binds = {},
                                                               Error* error = nullptr);
    template <class T>
    QList<std::shared_ptr<T>> queryAs(const QString& sql, const QVariantList& binds = {}, Error* error = nullptr);

    // A statement that gives no rows. Answers the number of changed rows, -1 on failure.
    int execute(const QString& sql, const QVariantList& binds = {}, Error* error = nullptr,
                QVariant* lastInsertId = nullptr);

    // A statement prepared now and run later, many times, with `executePrepared` (nullptr on failure).
    std::shared_ptr<QSqlQuery> prepareStatement(const QString& sql, Error* error = nullptr);
    // Runs a prepared statement whose values the caller has bound (position 0 on); as `execute`.
    int executePrepared(QSqlQuery& query, const QString& sql, Error* error = nullptr, QVariant* lastInsertId = nullptr);
    // The record layer's write plans, by a key of its own; forgotten with the table columns.
    std::shared_ptr<RecordWriteShape>& recordWriteShape(quintptr key) { return m_writeShapes[key]; }

    // A value as SQLite gets it: dates as the sortable local text the whole database uses, booleans as 0/1.
    static QVariant toSqlValue(const QVariant& value);
    // Now, as that text. Cheap enough to ask once per logged row.
    static QString currentDateTimeText();

    // Runs `work` as one transaction: committed when it answers true, rolled back otherwise or when the
    // commit fails. Nested calls become savepoints of the outer transaction.
    bool inTransaction(const std::function<bool(Error*)>& work, Error* error = nullptr);
    bool isInTransaction() const { return m_depth > 0; }
    // Work to do once the outermost transaction has committed (records adopt their saved values then).
    // Outside a transaction it runs at once.
    void afterCommit(std::function<void()> fn);
    // Work to undo in memory when the transaction (or the savepoint it was asked in) rolls back.
    void afterRollback(std::function<void()> fn);

    // The column names of a table, in declaration order (cached; empty for an unknown table).
    QStringList columnsOfTable(const QString& table);
    void forgetTableColumns();

    QSqlDatabase& database() { return m_db; }
    // SQLite's own handle of the open connection (functions of the application's own are made on it);
    // nullptr when it is not open.
    sqlite3* sqliteHandle() const { return m_handle; }

    // Whether Qt's SQLite driver works on the SQLite this program is linked with: reads and functions go to
    // the driver's handle directly, and a handle of another copy of the library would be used by the wrong
    // code. `driverAddress` is any address inside the driver's library. Every connection checks it at open.
    static bool driverUsesLinkedSqlite(const void* driverAddress, QString* why = nullptr);

    static Error errorFromSql(const QString& message, const QString& sql);

private:
    explicit DatabaseConnection(const QString& path);
    bool open(Error* error);
    bool read(const QString& sql, const QVariantList& binds, const SqliteReads::RowHandler& row, Error* error);

    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    QString m_name;
    QString m_path;
    QElapsedTimer m_busyWait; // the wait for the write lock under way
    int m_depth = 0;
    int m_savepoint = 0;
    QList<std::function<void()>> m_onCommit;
    QList<std::function<void()>> m_onRollback;
    QHash<QString, QStringList> m_columns;
    // Reading statements, kept prepared by text (those of `query`).
    SqliteReads m_reads;
    // Prepared statements of `execute`, reused by text: a sale writes the same few inserts many times.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    QHash<quintptr, std::shared_ptr<RecordWriteShape>> m_writeShapes;
};

#include "db/PersistentRecord.h"

template <class T>
Fetched<QList<std::shared_ptr<T>>> DatabaseConnection::fetchAs(const QString& sql, const QVariantList& binds)
{
    Error error;
    QList<std::shared_ptr<T>> out = queryAs<T>(sql, binds, &error);
    return Fetched<QList<std::shared_ptr<T>>>::from(std::move(out), std::move(error));
}

template <class T>
QList<std::shared_ptr<T>> DatabaseConnection::queryAs(const QString& sql, const QVariantList& binds, Error* error)
{
    QList<std::shared_ptr<T>> out;
    for (const auto& r : queryAsModelClass(sql, T::staticRecordClass(), binds, error))
        out.append(std::static_pointer_cast<T>(r));
    return out;
}
