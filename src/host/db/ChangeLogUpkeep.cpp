#include "db/ChangeLogUpkeep.h"

#include "db/DatabaseConnection.h"

#include <QDebug>
#include <QThread>

namespace {

bool isBusy(const Error& e)
{
    const QString text = e.detail() + QLatin1Char(' ') + e.errorMessage();
    return text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("database is busy"), Qt::CaseInsensitive);
}

} // namespace

namespace ChangeLogUpkeep {

QStringList logTables(DatabaseConnection& db, Error* error)
{
    QStringList out;
    const Rows rows = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE ? "
                                              "ESCAPE '\\' ORDER BY name"),
                               {QStringLiteral("%\\_log")}, error);
    for (const Row& r : rows) {
        const QString table = r.value(QStringLiteral("name")).toString();
        const QStringList columns = db.columnsOfTable(table);
        if (columns.contains(QLatin1String("log_transfer")) && columns.contains(QLatin1String("log_transfer2")))
            out << table;
    }
    return out;
}

qint64 pruneTransferred(DatabaseConnection& db, const std::function<bool()>& cancelled, Error* error)
{
    Error e;
    const QStringList tables = logTables(db, &e);
    if (e) {
        setError(error, e);
        return -1;
    }
    qint64 removed = 0;
    for (const QString& table : tables) {
        // The condition is the one of the log's partial index: the search reads the taken rows alone.
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE log_id IN (SELECT log_id FROM %1 WHERE log_transfer = 1 "
                                           "AND log_transfer2 = 1 LIMIT %2)")
                                .arg(table)
                                .arg(BatchRows);
        int busy = 0;
        for (;;) {
            if (cancelled && cancelled())
                return removed;
            e = Error();
            const int n = db.execute(sql, {}, &e);
            // The counter's saves come first: when they keep the lock past the busy wait, this waits more.
            if (n < 0 && ++busy <= 20 && isBusy(e)) {
                QThread::msleep(100);
                continue;
            }
            if (n < 0) {
                setError(error, e);
                return -1;
            }
            busy = 0;
            removed += n;
            if (n < BatchRows)
                break;
            // A writer waiting at the counter takes the lock between two batches.
            QThread::msleep(2);
        }
    }
    return removed;
}

BackgroundTask start()
{
    return BackgroundWork::run([](const BackgroundTask& task) {
        Error e;
        const qint64 removed = pruneTransferred(DatabaseConnection::forCurrentThread(),
                                                [&task] { return task.isCancelled(); }, &e);
        if (removed < 0)
            qWarning().noquote() << "change logs: transferred rows could not be removed:" << e.detail();
        else if (removed > 0)
            qInfo().noquote() << "change logs:" << removed << "transferred rows removed";
    });
}

} // namespace ChangeLogUpkeep
