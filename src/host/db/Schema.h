#pragma once

#include "core/Error.h"

#include <QStringList>

class DatabaseConnection;

// Brings a database to the current schema. Each library has a folder resources/schema/<library>/: its
// *.sql files (CREATE ... IF NOT EXISTS) run in name order on every start, then its numbered migrations
// (migrations/NNNN.sql, ALTER TABLE and data fixes) each run once. One folder declares the whole schema.
// A line "-- @log <table>" in a file declares the change-log twin <table>_log: the log columns, then
// every column of the table, kept in step when a migration adds columns to the table.
class Schema {
public:
    static QStringList libraries() { return {QStringLiteral("host"), QStringLiteral("retail")}; }
    static bool apply(DatabaseConnection& db, Error* error = nullptr);
    // Opens (creating when needed) the database file and applies the schema.
    static bool openDatabase(const QString& path, Error* error = nullptr);

    // Statistics for the query planner, so that a year of documents still picks the narrow index. A
    // database without any gets them at once from a bounded sample of each index (milliseconds, whatever
    // its size); `optimize`, run when the application ends, brings them up to date as the tables grow.
    static void ensureStatistics(DatabaseConnection& db);
    static void optimize(DatabaseConnection& db);
};
