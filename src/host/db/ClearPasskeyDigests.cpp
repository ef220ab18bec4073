/*
 * Replaces clear texts in one column by their digests: it reads the filled values, makes the
 * digests in memory, then writes them all in one transaction. Values that are already digests are
 * passed over, so it can be run repeatedly.
 */
#include "db/ClearPasskeyDigests.h"

#include "core/PasswordDigest.h"
#include "db/DatabaseConnection.h"

bool ClearPasskeyDigests::digestWithError(const QString& table, const QStringList& keys, const QString& column,
                                          Error* error)
{
    setError(error, Error());
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    // NULL and empty values are left out. `keys` must name at least one column, or the statement
    // is not valid SQL.
    const Rows rows = db.query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE ifnull(%2, '') <> ''")
                                   .arg(keys.join(QStringLiteral(", ")), column, table),
                               {}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    QList<QVariantList> updates; // the digest, then the row's key values
    for (const Row& row : rows) {
        const QString passkey = row.value(column).toString();
        if (PasswordDigest::isWellFormed(passkey))
            continue;
        // Made before the transaction opens, so the write lock is not held while digests are
        // computed.
        QVariantList binds{PasswordDigest::make(passkey)};
        for (const QString& key : keys)
            binds.append(row.value(key));
        updates.append(binds);
    }
    if (updates.isEmpty())
        return true;
    QStringList where;
    for (const QString& key : keys)
        where.append(key + QStringLiteral(" = ?"));
    // The placeholders follow the order of the binds: digest first, then the keys. A row that
    // holds a digest by now matches nothing, which counts as success.
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 AND %2 NOT LIKE 'pbkdf2-sha256$%'")
                               .arg(table, column, where.join(QStringLiteral(" AND ")));
    return db.inTransaction(
        [&](Error* te) {
            for (const QVariantList& binds : std::as_const(updates)) {
                if (db.execute(update, binds, te) < 0)
                    return false;
            }
            return true;
        },
        error);
}
