/*
 * Turns reopen passkeys still stored as clear text into digests, in three stages: read the
 * candidates, compute the digests in memory, then write them in one transaction. Rows already
 * digested are skipped, so a repeated run finds nothing left to do.
 */
#include "retail/goodsreceipt/ReceiptPolicy.h"

#include "core/PasswordDigest.h"
#include "db/DatabaseConnection.h"

bool ReceiptPolicy::digestClearReopenPasskeysWithError(Error* error)
{
    setError(error, Error());
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    const Rows rows = db.query(QStringLiteral("SELECT code, reopen_passkey FROM receipt_policy "
                                              "WHERE ifnull(reopen_passkey, '') <> ''"),
                               {}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    // Digests are made before the transaction opens, so their deliberately slow derivation does
    // not prolong it.
    QList<std::pair<QString, QString>> digests;
    for (const Row& row : rows) {
        const QString passkey = row.value(QStringLiteral("reopen_passkey")).toString();
        if (!PasswordDigest::isWellFormed(passkey))
            digests.append({row.value(QStringLiteral("code")).toString(), PasswordDigest::make(passkey)});
    }
    // Nothing to convert counts as success, with no transaction and the cache left alone.
    if (digests.isEmpty())
        return true;
    const bool ok = db.inTransaction(
        [&](Error* te) {
            for (const auto& [code, digest] : digests) {
                // Only the clear text read above is replaced: a packet that arrived meanwhile keeps its own.
                if (db.execute(QStringLiteral("UPDATE receipt_policy SET reopen_passkey = ? WHERE code = ? "
                                              "AND reopen_passkey NOT LIKE 'pbkdf2-sha256$%'"),
                               {digest, code}, te)
                    < 0)
                    return false;
            }
            return true;
        },
        error);
    // Policies cached earlier may still hold the clear passkey, so they are dropped once the
    // digests are written.
    if (ok)
        uncacheClassModelDictionary();
    return ok;
}
