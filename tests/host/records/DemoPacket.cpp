/*
 * Turns a JSON resource into table rows. One function digs out the object that maps table names to
 * arrays of rows; the other walks it and builds one INSERT per row on the current thread's
 * connection. Returning false from the lambda ends the load at the first bad row, with its table
 * and column or database error left in `failure`.
 */
#include "DemoPacket.h"

#include "db/DatabaseConnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

QJsonObject demoPacketTables()
{
    QFile f(QStringLiteral(":/demo/initial.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Malformed JSON or a missing "tables" key also ends as an empty object, so the caller needs
    // just one emptiness check.
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("tables")).toObject();
}

bool loadDemoPacket(QString* failure)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QJsonObject tables = demoPacketTables();
    if (tables.isEmpty()) {
        *failure = QStringLiteral("no demo packet");
        return false;
    }
    Error error;
    const bool ok = db.inTransaction(
        [&](Error* e) {
            // QJsonObject iterates in key order, so tables are filled by name and not in the order
            // of the file.
            for (auto t = tables.begin(); t != tables.end(); ++t) {
                const QStringList known = db.columnsOfTable(t.key());
                for (const QJsonValue& rowValue : t.value().toArray()) {
                    const QJsonObject row = rowValue.toObject();
                    QStringList names;
                    QStringList marks;
                    QVariantList binds;
                    for (auto c = row.begin(); c != row.end(); ++c) {
                        // Column names cannot be bound and go into the SQL as text, so each must
                        // first be found in the table.
                        if (!known.contains(c.key())) {
                            *failure = t.key() + QLatin1Char('.') + c.key();
                            return false;
                        }
                        names << c.key();
                        marks << QStringLiteral("?");
                        binds << c.value().toVariant();
                    }
                    // A payway row with `code` and `descr` gives "INSERT INTO payway (code,descr)
                    // VALUES (?,?)", with names, marks and binds in step.
                    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(t.key(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
                    if (db.execute(sql, binds, e) < 0) {
                        *failure = t.key() + QStringLiteral(": ") + e->detail();
                        return false;
                    }
                }
            }
            return true;
        },
        &error);
    return ok;
}
