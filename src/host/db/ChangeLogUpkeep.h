#pragma once

#include "core/Error.h"

#include <QStringList>

#include <functional>

class DatabaseConnection;
struct RecordClass;

// A change log keeps every write of a logged record for the back office, which takes the rows and marks
// them transferred (`log_transfer`, `log_transfer2`). Once both marks say so a row has served its purpose;
// kept, it would only grow the data folder. Rows not yet taken stay, however old.
namespace ChangeLogUpkeep {

// Rows removed per transaction: a save at the counter waits for one batch at most.
constexpr int BatchRows = 500;

// The database's change-log tables (those with both transfer marks).
QStringList logTables(DatabaseConnection& db, Error* error = nullptr);

// Removes every row both transfers have confirmed, one batch per transaction, until none is left or
// `cancelled` answers true between two batches. Answers how many went, -1 on a failure.
qint64 pruneTransferred(DatabaseConnection& db, const std::function<bool()>& cancelled = {}, Error* error = nullptr);

// A record class whose log rows leave out columns (`columnsKeptOutOfLog`) that an earlier version wrote
// into them: `start` empties those columns in the older rows, once, from where it stopped.
void clearFromOlderRows(const RecordClass& cls);
// Empties them in the rows not yet checked, one batch per transaction; answers how many rows changed, -1
// on a failure.
qint64 clearKeptOutColumns(DatabaseConnection& db, const RecordClass& cls, const std::function<bool()>& cancelled = {},
                           Error* error = nullptr);

// Both on this thread's connection, stopping between batches once `cancelled` answers true; the start
// runs it as background work once the database is open.
void run(const std::function<bool()>& cancelled);

} // namespace ChangeLogUpkeep
