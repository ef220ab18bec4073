// Finalising several documents in one SQLite transaction.

#include "transaction/TransactionsObject.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "transaction/TransactionErrors.h"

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
        if (!object->requireEditable(error)) {
            restoreAll();
            return false;
        }
        object->recalculate();
        object->validateTransaction();
        for (const Error& e : object->m_errors) {
            if (!e.isWarning()) {
                restoreAll();
                setError(error, e);
                return false;
            }
        }
        if (!object->shouldCompleteTransaction()) {
            restoreAll();
            setError(error, TransactionErrors::hasNoLines());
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
                const bool temp = object->m_state.useTemp;
                const QVariantList key = {*object->m_state.dt->map(), object->m_state.dt->pda()};
                Error pe;
                const RecordList records = object->prepareFinalizationWithError(&pe);
                if (pe || records.isEmpty()) {
                    setError(te, pe ? pe : Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed")));
                    return false;
                }
                const auto finalDt = std::static_pointer_cast<Dt>(records.first());
                QList<std::shared_ptr<Pt>> finalLines;
                for (int i = 1; i <= object->m_state.lines.size(); ++i)
                    finalLines.append(std::static_pointer_cast<Pt>(records.at(i)));
                for (const auto& r : records) {
                    if (!r->saveOnConnection(db, te))
                        return false;
                }
                if (temp
                    && (db.execute(QStringLiteral("DELETE FROM pt_temp WHERE map = ? AND pda = ?"), key, te) < 0
                        || db.execute(QStringLiteral("DELETE FROM dt_temp WHERE map = ? AND pda = ?"), key, te) < 0))
                    return false;
                TransactionsObject* target = object.get();
                db.afterCommit([target, finalDt, finalLines] {
                    target->adoptFinalized(finalDt, finalLines);
                    target->didFinalizeTransaction();
                });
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
