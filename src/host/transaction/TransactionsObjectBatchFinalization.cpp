// Finalising several documents in one SQLite transaction.

#include "transaction/TransactionsObject.h"

#include "db/DatabaseConnection.h"
#include "transaction/TransactionErrors.h"

// Saves the finalisation of a list of documents together, and on failure puts every document it
// has snapshotted back as it was. A null entry ends the call before any document is touched. Each
// snapshot is taken before that document's check, so index i means the same document in both lists
// and a failed check restores those reached so far. Inside the transaction the leading records go
// first, null ones skipped, and willPrepare runs just before each document's save, so its changes
// are covered by the snapshots.
bool TransactionsObject::finalizeTransactionsWithError(const QList<std::shared_ptr<TransactionsObject>>& objects,
                                                       const RecordList& leadingRecords, Error* error,
                                                       const std::function<void(TransactionsObject&)>& willPrepare)
{
    setError(error, Error());
    for (const auto& object : objects) {
        if (!object) {
            setError(error, TransactionErrors::noDocument());
            return false;
        }
    }
    QList<Snapshot> snapshots;
    auto restoreAll = [&] {
        for (int i = 0; i < snapshots.size(); ++i)
            objects.at(i)->restoreSnapshot(snapshots.at(i));
    };
    for (const auto& object : objects) {
        snapshots.append(object->takeSnapshot());
        if (!object->checkFinalizable(error)) {
            restoreAll();
            return false;
        }
    }

    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error e;
    const bool ok = db.inTransaction(
        [&](Error* te) {
            for (const auto& r : leadingRecords) {
                if (r && !r->saveOnConnection(db, te))
                    return false;
            }
            for (const auto& object : objects) {
                if (willPrepare)
                    willPrepare(*object);
                if (!object->saveFinalizationOnConnection(db, te))
                    return false;
            }
            return true;
        },
        &e);
    if (!ok) {
        restoreAll();
        setError(error, e);
        return false;
    }
    return true;
}
