/*
 * Shrinks the change-log tables in small transactions, so that other writers get the lock in
 * between. The background run first deletes the rows marked by both transfers, then empties the
 * kept-out columns in the remaining rows of each registered record class. Deleting needs no
 * bookkeeping, since removed rows no longer match; emptying stores the last checked log_id per
 * table and goes on from there. Classes must be registered before the run copies their list, or
 * they wait for the next run.
 */
#include "db/ChangeLogUpkeep.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/WriteTurns.h"

#include <QDebug>
#include <QMutex>
#include <QThread>

#include <algorithm>

namespace {

// Goes by SQLite's message text, looked for in both the detail and the message of the error.
bool isBusy(const Error& e)
{
    const QString text = e.detail() + QLatin1Char(' ') + e.errorMessage();
    return text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("database is busy"), Qt::CaseInsensitive);
}

QMutex& keptOutMutex()
{
    static QMutex m;
    return m;
}

// Touched only under keptOutMutex(). It holds pointers, not copies, so a registered class must
// outlive every run.
QList<const RecordClass*>& keptOutClasses()
{
    static QList<const RecordClass*> classes;
    return classes;
}

} // namespace

namespace ChangeLogUpkeep {

// Registering the same class object again changes nothing.
void clearFromOlderRows(const RecordClass& cls)
{
    QMutexLocker lock(&keptOutMutex());
    if (!keptOutClasses().contains(&cls))
        keptOutClasses().append(&cls);
}

qint64 clearKeptOutColumns(DatabaseConnection& db, const RecordClass& cls, const std::function<bool()>& cancelled,
                           Error* error)
{
    if (!cls.isLogged() || cls.columnsKeptOutOfLog.isEmpty())
        return 0;
    const QString table = cls.logModelClass().table;
    const QStringList have = db.columnsOfTable(table);
    QStringList sets;
    QStringList held;
    for (const QString& c : cls.columnsKeptOutOfLog) {
        // A column the table does not have would make every statement below fail, so it is
        // skipped.
        if (!have.contains(c))
            continue;
        sets << c + QStringLiteral(" = NULL");
        held << c + QStringLiteral(" IS NOT NULL");
    }
    if (sets.isEmpty())
        return 0;
    Error e;
    const Rows last = db.query(QStringLiteral("SELECT max(log_id) AS top FROM %1").arg(table), {}, &e);
    const Rows mark = db.query(QStringLiteral("SELECT checked_log_id FROM change_log_tidy_mark WHERE log_table = ?"),
                               {table}, &e);
    if (e) {
        setError(error, e);
        return -1;
    }
    // Fixed before the loop: rows logged meanwhile lie above it and are left to a later run. An
    // empty table gives NULL, read as 0, and the loop does not start.
    const qint64 top = last.value(0).value(QStringLiteral("top")).toLongLong();
    qint64 checked = mark.isEmpty() ? 0 : mark.first().value(QStringLiteral("checked_log_id")).toLongLong();
    // The rows are taken out and put back without those columns, under their own log_id: an UPDATE would
    // leave each page as large as before, half empty, since log rows are only ever added at the end.
    const QString aside = QStringLiteral("temp.%1_tidy").arg(table);
    // For columns a and b: "log_id > ? AND log_id <= ? AND (a IS NOT NULL OR b IS NOT NULL)".
    // Without the parentheses the OR would reach rows outside the range.
    const QString range = QStringLiteral("log_id > ? AND log_id <= ? AND (%1)").arg(held.join(QStringLiteral(" OR ")));
    // "WHERE 0" copies the columns and no rows. The temporary table stays with the connection, so
    // a later call may find it there already.
    if (db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 AS SELECT * FROM %2 WHERE 0").arg(aside, table), {}, &e) < 0) {
        setError(error, e);
        return -1;
    }
    qint64 changed = 0;
    // By ranges of the key: each batch reads its own rows only, however many were checked before.
    while (checked < top) {
        // Finished batches are kept along with their mark, so the next call goes on from there.
        if (cancelled && cancelled())
            return changed;
        // Ranges count ids, not rows: with top 1200 and nothing checked they end at 500, 1000 and
        // 1200, and each may hold fewer rows to change than ids.
        const qint64 upTo = std::min(top, checked + BatchRows);
        int n = 0;
        const bool ok = db.inTransaction(
            [&](Error* step) {
                n = db.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE %3").arg(aside, table, range),
                               {checked, upTo}, step);
                // Each step runs only if the one before succeeded. The rows must leave the log
                // before their copies return under the same log_id, and both counts must equal the
                // number set aside, or the batch fails. The side table is emptied for the next
                // batch. The mark moves in the same transaction, also when no row needed changing,
                // so it never runs ahead of the rows.
                return n >= 0
                    && db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, range), {checked, upTo}, step) == n
                    && db.execute(QStringLiteral("UPDATE %1 SET %2").arg(aside, sets.join(QStringLiteral(", "))), {}, step) >= 0
                    && db.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, aside), {}, step) == n
                    && db.execute(QStringLiteral("DELETE FROM %1").arg(aside), {}, step) >= 0
                    && db.execute(QStringLiteral("INSERT INTO change_log_tidy_mark (log_table, checked_log_id) VALUES (?, ?) "
                                                 "ON CONFLICT (log_table) DO UPDATE SET checked_log_id = excluded.checked_log_id"),
                                  {table, upTo}, step)
                    >= 0;
            },
            &e);
        if (!ok) {
            // The counter's saves come first: a batch they kept waiting is tried again at the next start.
            db.execute(QStringLiteral("DELETE FROM %1").arg(aside));
            // A held lock is no failure: the count of the batches done so far is answered.
            if (isBusy(e))
                return changed;
            // A count that did not match brings no database error of its own, so a detail is
            // supplied here.
            setError(error, e.detail().isEmpty() ? e.withDetail(table + QStringLiteral(": rows changed under the tidy-up")) : e);
            return -1;
        }
        changed += n;
        checked = upTo;
        QThread::msleep(2);
        WriteTurns::letOthersWrite();
    }
    return changed;
}

// In LIKE a bare underscore stands for any character; escaped, it must be a real one: "orders_log"
// matches, "catalog" does not. The name alone is not enough, since both transfer columns must be
// there too.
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

// Each batch stands by itself: on cancelling, the count so far is answered; on a failure -1,
// though the batches already removed stay removed.
qint64 pruneTransferred(DatabaseConnection& db, const std::function<bool()>& cancelled, Error* error)
{
    Error e;
    const QStringList tables = logTables(db, &e);
    if (e) {
        setError(error, e);
        return -1;
    }
    qint64 removed = 0;
    // The limit sits in a subquery because SQLite accepts LIMIT directly on DELETE only when built
    // with that option.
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
            // Cleared for each try, so that isBusy() does not judge by the message of an earlier
            // one.
            e = Error();
            const int n = db.execute(sql, {}, &e);
            // The counter's saves come first: when they keep the lock past the busy wait, this waits more.
            if (n < 0 && ++busy <= 20 && isBusy(e)) {
                QThread::msleep(100);
                continue;
            }
            // Reached on any other error, or when the lock was still held at the 21st try in a
            // row; a batch that succeeds starts the count again.
            if (n < 0) {
                setError(error, e);
                return -1;
            }
            busy = 0;
            removed += n;
            // A batch that is not full was the last: 1200 rows go as 500, 500 and 200, while
            // exactly 1000 need a third, empty one.
            if (n < BatchRows)
                break;
            // A writer waiting at the counter takes the lock between two batches.
            QThread::msleep(2);
            WriteTurns::letOthersWrite();
        }
    }
    return removed;
}

// Pruning comes first, so rows about to be deleted are not rewritten before. A failure is logged
// and does not keep the remaining steps from running.
void run(const std::function<bool()>& cancelled)
{
    // Background writing: a save at the counter that finds the lock taken is let in between two batches.
    const WriteTurns::Background background;
    Error e;
    const qint64 removed = pruneTransferred(DatabaseConnection::forCurrentThread(), cancelled, &e);
    if (removed < 0)
        qWarning().noquote() << "change logs: transferred rows could not be removed:" << e.detail();
    else if (removed > 0)
        qInfo().noquote() << "change logs:" << removed << "transferred rows removed";
    QList<const RecordClass*> classes;
    {
        // Copied so that the mutex is not held during the long database work, which would block a
        // class being registered.
        QMutexLocker lock(&keptOutMutex());
        classes = keptOutClasses();
    }
    for (const RecordClass* cls : std::as_const(classes)) {
        Error clearError;
        const qint64 cleared = clearKeptOutColumns(DatabaseConnection::forCurrentThread(), *cls, cancelled,
                                                   &clearError);
        if (cleared < 0)
            qWarning().noquote() << "change logs: older rows of" << cls->table << "could not be emptied:"
                                 << clearError.detail();
        else if (cleared > 0)
            qInfo().noquote() << "change logs:" << cleared << "older rows of" << cls->table << "no longer repeat"
                              << cls->columnsKeptOutOfLog.join(QStringLiteral(", "));
    }
}

} // namespace ChangeLogUpkeep
