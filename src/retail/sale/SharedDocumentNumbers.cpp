/*
 * Collects the rows of dt_number_shared not yet told and marks them told in one transaction, then
 * logs them and hands their names to the caller. The caller can pass that list to noticeText,
 * which joins it into one translated message.
 */
#include "retail/sale/SharedDocumentNumbers.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"

#include <QDebug>

bool SharedDocumentNumbers::takeUntold(QStringList* named, Error* error)
{
    setError(error, Error());
    named->clear();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    QStringList found;
    const bool ok = db.inTransaction(
        [&](Error* e) {
            const Fetched<Rows> rows = db.fetchRows(
                QStringLiteral("SELECT doccode, seq, seq_nr FROM dt_number_shared WHERE told = 0 "
                               "ORDER BY doccode, seq, seq_nr, map, pda"));
            if (!rows.succeeded(e))
                return false;
            for (const Row& row : rows.value()) {
                const QString seq = row.value(QStringLiteral("seq")).toString();
                // Series "A" and number 60 of code RCP give "RCP A 60"; with an empty series its
                // blank goes too, giving "RCP 60".
                found << QStringLiteral("%1 %2%3").arg(row.value(QStringLiteral("doccode")).toString(),
                                                       seq.isEmpty() ? QString() : seq + QLatin1Char(' '),
                                                       row.value(QStringLiteral("seq_nr")).toString());
            }
            // Nothing found succeeds without a write. A negative result of the update makes the
            // whole step fail.
            return found.isEmpty()
                || db.execute(QStringLiteral("UPDATE dt_number_shared SET told = 1 WHERE told = 0"), {}, e) >= 0;
        },
        error);
    if (!ok)
        return false;
    if (!found.isEmpty())
        qWarning().noquote() << "start: finished documents holding a number an earlier one holds:" << found.join(QStringLiteral(", "));
    *named = found;
    // The list is filled only after the transaction succeeded, so a failed call leaves it empty.
    return true;
}

QString SharedDocumentNumbers::noticeText(const QStringList& named)
{
    return Language::translate(QStringLiteral("alertMessageDocumentNumbersShared")).arg(named.join(QStringLiteral(", ")));
}
