/*
 * Finds a key for a made-up moment by letting madeUpKey ask whether a candidate is already in one
 * of the given tables.
 */
#include "retail/demo/DemoKeys.h"

#include "core/MadeUpMoments.h"
#include "db/DatabaseConnection.h"

qint64 demoKeyAt(const QDateTime& when, const QStringList& tables)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    return madeUpKey(when, [&](qint64 key) {
        for (const QString& table : tables) {
            // The table names are this file's own, never outside input.
            if (!db.query(QStringLiteral("SELECT 1 FROM %1 WHERE map = ? LIMIT 1").arg(table), {key}).isEmpty())
                return true;
        }
        // No table holds it: the key is free.
        return false;
    });
}
