#pragma once

#include <QString>

#include <memory>

class DatabaseConnection;

// A database file holding what a SQL dump (the sqlite3 program's `.dump`) holds, loaded statement by statement
// through Qt's driver in one transaction; fails the test when a statement fails. The connection is the
// caller's own, apart from the thread's.
std::unique_ptr<DatabaseConnection> loadSqlDump(const QString& dumpFile, const QString& databaseFile);

// The folder of the dumps of databases made by earlier builds (tests/host/db/fixtures).
QString schemaFixtureFolder();
