/*
 * Finds the highest `map` in use by asking the schema which tables have such a column and then
 * querying the maximum of each in turn. A failed query ends the search with 0, so `error` tells it
 * from an empty database.
 */
#include "db/StoredKeys.h"

#include "db/DatabaseConnection.h"

qint64 StoredKeys::largestMap(DatabaseConnection& db, Error* error)
{
    Error e;
    const Rows tables = db.query(
        QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' "
                       "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'map')"),
        {}, &e);
    if (e) {
        setError(error, e);
        return 0;
    }
    qint64 largest = 0;
    for (const Row& t : tables) {
        // The name comes from the schema itself, quoted as an identifier.
        const QString name = t.value(QStringLiteral("name")).toString().replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const Rows max = db.query(QStringLiteral("SELECT MAX(map) AS m FROM \"%1\"").arg(name), {}, &e);
        if (e) {
            setError(error, e);
            return 0;
        }
        // An empty table still gives one row, holding NULL, which reads as 0.
        if (!max.isEmpty())
            largest = qMax(largest, max.first().value(QStringLiteral("m")).toLongLong());
    }
    return largest;
}
