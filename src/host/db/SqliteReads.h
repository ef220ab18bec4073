#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// Reading statements of one connection, run on SQLite itself rather than through Qt's driver: the driver
// describes every column afresh (name, type, table) on each run, which cost twice the read of a short row,
// and a document's load runs a dozen reads. Values come back as the driver gives them: integers as
// qlonglong, reals as double, text as QString, blobs as QByteArray, NULL as an invalid QVariant.
class SqliteReads {
public:
    SqliteReads() = default;
    ~SqliteReads();
    SqliteReads(const SqliteReads&) = delete;
    SqliteReads& operator=(const SqliteReads&) = delete;

    // The connection's handle; kept statements of an earlier one are finalised.
    void attach(sqlite3* handle);
    // Finalises every kept statement (a changed table, the connection's close).
    void clear();

    // Runs `sql` with `binds` (already in SQLite's forms) and hands each row to `row`: the column names and
    // the values in their order (one list, refilled for every row); the handler answers false to stop there.
    // A kept statement stays prepared for the next run with the same text; each is reset after its run, so
    // none holds a read open. A row handler may read again, any text (the same one too: a kept statement
    // under way is never restarted, the inner read gets one of its own), and may clear the kept ones: a
    // statement under way lives until its run ends. False with `failure` set when SQLite refused.
    using RowHandler = std::function<bool(const QStringList& names, const QVariantList& values)>;
    bool run(const QString& sql, const QVariantList& binds, bool keep, const RowHandler& row, QString* failure);

    // How many statements are kept prepared (for tests).
    qsizetype keptCount() const { return qsizetype(m_kept.size()); }

private:
    struct Statement {
        sqlite3_stmt* stmt = nullptr;
        QList<QByteArray> rawNames; // as SQLite names the columns; a new preparation may rename them
        QStringList names;
        bool running = false; // a run of it is under way (an outer read whose row handler reads again)
        Statement() = default;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement();
    };
    struct TextHash {
        size_t operator()(const QString& text) const noexcept { return size_t(qHash(text)); }
    };
    std::shared_ptr<Statement> prepare(const QString& sql, bool keep, QString* failure);
    bool bind(Statement& s, const QVariantList& binds, QString* failure);
    void refreshNames(Statement& s);

    sqlite3* m_handle = nullptr;
    // Held by each run as well: a statement cleared or replaced while its run is under way is finalised
    // when that run lets it go, never under it.
    std::unordered_map<QString, std::shared_ptr<Statement>, TextHash> m_kept;
};
