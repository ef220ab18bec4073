/*
 * Loads a SQL dump into a database file on a separate connection: the text is split into
 * statements, which run in order inside one transaction. Problems are reported as test failures,
 * and the connection is returned either way.
 */
#include "SqlDump.h"

#include "db/DatabaseConnection.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

std::unique_ptr<DatabaseConnection> loadSqlDump(const QString& dumpFile, const QString& databaseFile)
{
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(databaseFile).absolutePath());
    auto db = DatabaseConnection::openSeparate(databaseFile);
    QFile f(dumpFile);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << dumpFile.toStdString();
    const QStringList statements = Schema::statements(QString::fromUtf8(f.readAll()));
    Error error;
    const bool ok = db->inTransaction(
        [&](Error* e) {
            // SQLite refuses a BEGIN inside an open transaction, and a COMMIT from the dump would
            // end this one early.
            for (const QString& s : statements) {
                // The dump's own transaction and pragmas: this one takes their place.
                if (s.startsWith(QLatin1String("BEGIN")) || s.startsWith(QLatin1String("COMMIT"))
                    || s.startsWith(QLatin1String("PRAGMA")))
                    continue;
                // A negative answer means failure; the first one stops the load, with its error
                // left in e.
                if (db->execute(s, {}, e) < 0)
                    return false;
            }
            return true;
        },
        &error);
    // EXPECT, not ASSERT: the fatal form returns without a value, which a function returning a
    // pointer cannot do.
    EXPECT_TRUE(ok) << dumpFile.toStdString() << ": " << error.detail().toStdString();
    return db;
}

QString schemaFixtureFolder()
{
    return QStringLiteral(TAMEIO_SCHEMA_FIXTURES);
}
