#pragma once

#include "core/Error.h"
#include "db/SchemaShape.h"

#include <QStringList>

#include <functional>

class DatabaseConnection;

// What opening a database did to its schema.
struct SchemaUpgrade {
    bool upgraded = false; // something was added or a migration ran
    QString backupFile;    // the copy taken before that, when there is a file to copy
    // What the database still lacks or holds differently from a fresh one, after the upgrade. What only
    // the database has (a later build's columns) is not counted.
    QList<SchemaShape::Difference> remaining;
};

// Brings a database to the current schema. Each library has a folder resources/schema/<library>/.
// - Its *.sql files (CREATE ... IF NOT EXISTS) describe a new database. A table or column declared there
//   reaches an existing database by itself: a missing table is created, a missing column is added with
//   its declaration (type, default, constraints), a changed index or trigger is made again.
// - What ALTER TABLE ... ADD COLUMN cannot do (a column that is NOT NULL without a default, a changed type
//   or default, a new key, data to fill in or move) is a numbered migration, migrations/NNNN.sql, run once
//   per database, after the declared tables and columns are in place. The number starts the file's name
//   and is unique within the library; a migration never adds a column the files declare.
// - A line "-- @log <table>" declares the change-log twin <table>_log: the log columns, then every column
//   of the table, kept in step when the table gains columns.
// A database that lacks anything is first copied (SQLite's backup API, next to it in backups/), then
// upgraded in one transaction: a failure rolls everything back and leaves the database as it was.
class Schema {
public:
    static QStringList libraries() { return {QStringLiteral("host"), QStringLiteral("retail")}; }
    static QString resourceRoot() { return QStringLiteral(":/schema"); }

    // Work that belongs to an upgrade (what the upgraded device still owes itself): it runs inside the
    // upgrade's transaction, after the schema steps, and only when an existing database is upgraded.
    using UpgradeStep = std::function<bool(DatabaseConnection&, Error*)>;

    // What an upgrade is doing, for whoever shows it: the copy before it (`done` of `total` bytes), then the
    // steps themselves (`done` of `total` statements, the last when they are committed). Told first before
    // the copy begins; only when an existing database is upgraded.
    enum class UpgradeStage { Copying, Updating };
    using UpgradeProgress = std::function<void(UpgradeStage stage, qint64 done, qint64 total)>;
    // For every upgrade of this process from now on (empty: nobody is told).
    static void setUpgradeProgress(UpgradeProgress progress);

    static bool apply(DatabaseConnection& db, Error* error = nullptr, SchemaUpgrade* report = nullptr,
                      const UpgradeStep& duringUpgrade = {});
    // As `apply`, with the library folders below `root` instead of the built-in ones.
    static bool applyFrom(const QString& root, DatabaseConnection& db, Error* error = nullptr,
                          SchemaUpgrade* report = nullptr, const UpgradeStep& duringUpgrade = {});
    // Opens (creating when needed) the database file and applies the schema. A file SQLite cannot read as
    // a database gives "alertMessageDatabaseDamaged", naming it and the copies in backups/.
    static bool openDatabase(const QString& path, Error* error = nullptr, SchemaUpgrade* report = nullptr,
                             const UpgradeStep& duringUpgrade = {});

    // The schema of a fresh database made from `root`, worked out once per process in memory.
    static SchemaShape expectedShape(const QString& root = resourceRoot(), Error* error = nullptr);
    // What the database lacks or holds differently from a fresh one made from `root`, and the indexes and
    // triggers the declaring files name that it lacks (what only the database has is not counted).
    static QList<SchemaShape::Difference> check(DatabaseConnection& db, const QString& root = resourceRoot(),
                                                Error* error = nullptr);
    // Where the copy of `databaseFile` taken before an upgrade at this moment goes (compressed: see
    // DatabaseBackup).
    static QString backupFileFor(const QString& databaseFile);
    // How many of those copies stay: the database as the previous build left it, the way back to that build.
    // An older copy is the sales of months ago, which the newer one holds too, and a year's copy is hundreds
    // of megabytes.
    static constexpr int BackupsKept = 1;
    // Removes the copies of `databaseFile` in backups/ (the uncompressed ones of earlier builds among them)
    // but `written`, the copy this upgrade has just made, and the `keep` - 1 newest others by their names;
    // a copy cut off by a kill (`.part`) is never one of them. Answers the removed names. The copy written is
    // kept whatever its name says: the clock that named it may be behind the names of older copies.
    static QStringList removeOlderBackups(const QString& databaseFile, const QString& written, int keep);
    // The statements of a SQL text, each whole as SQLite reads it (a trigger's body, a ';' in a string).
    static QStringList statements(const QString& text);
    // Whether the database has the query planner's statistics (sqlite_stat1 with rows).
    static bool hasStatistics(DatabaseConnection& db);
    // Statistics for the query planner, so that a year of documents still picks the narrow index. A
    // database without any gets them at once from a bounded sample of each index (seconds on a year's
    // data: the start shows a window meanwhile); `optimize`, run when the application ends, brings them up
    // to date as the tables grow.
    static void ensureStatistics(DatabaseConnection& db);
    static void optimize(DatabaseConnection& db);
};
