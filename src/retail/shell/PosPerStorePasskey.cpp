/*
 * Turns reopen passkeys still stored in clear in pos_per_store into digests. One read collects the
 * rows with a passkey, the digests are computed in memory, and a single transaction then writes
 * them. With nothing to convert it returns true without opening a transaction.
 */
#include "retail/shell/PosPerStore.h"

#include "core/PasswordDigest.h"
#include "db/DatabaseConnection.h"

bool PosPerStore::digestClearReopenPasskeysWithError(Error* error)
{
    setError(error, Error());
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    const Rows rows = db.query(QStringLiteral("SELECT store, cash_register, reopen_cr_passkey FROM pos_per_store "
                                              "WHERE ifnull(reopen_cr_passkey, '') <> ''"),
                               {}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    struct Digest {
        QString store;
        QString cashRegister;
        QString digest;
    };
    QList<Digest> digests;
    for (const Row& row : rows) {
        const QString passkey = row.value(QStringLiteral("reopen_cr_passkey")).toString();
        // Values that are already digests are skipped, so the method can run again after every
        // packet. Digesting a digest would leave a value that the real passkey no longer matches.
        if (!PasswordDigest::isWellFormed(passkey))
            digests.append({row.value(QStringLiteral("store")).toString(),
                            row.value(QStringLiteral("cash_register")).toString(), PasswordDigest::make(passkey)});
    }
    if (digests.isEmpty())
        return true;
    const bool ok = db.inTransaction(
        [&](Error* te) {
            for (const Digest& d : digests) {
                // Only the clear text read above is replaced: a packet that arrived meanwhile keeps its own.
                if (db.execute(QStringLiteral("UPDATE pos_per_store SET reopen_cr_passkey = ? WHERE store = ? "
                                              "AND cash_register = ? AND reopen_cr_passkey NOT LIKE 'pbkdf2-sha256$%'"),
                               {d.digest, d.store, d.cashRegister}, te)
                    < 0)
                    return false;
            }
            return true;
        },
        error);
    // Models cached before the write may still hold the clear passkey, so the cache is dropped,
    // but only once the write has succeeded.
    if (ok)
        uncacheClassModelDictionary();
    return ok;
}
