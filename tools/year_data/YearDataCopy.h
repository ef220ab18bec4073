#pragma once

#include "core/Error.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <utility>

// How the busy shop's data folder copies what the application wrote once onto the days of its stretch:
// through the record layer's own statements, log rows included, on the caller's transaction.
namespace YearDataCopy {

// One finished document and every row it wrote in the document tables.
struct Document {
    qint64 map = 0;
    QString store;
    QString doccode;
    // The numbering it draws on, as the sale object finds it: "store/register/code" of its sequence row.
    QString sequence;
    bool namedCustomer = false;
    QList<std::pair<const RecordClass*, QVariantMap>> rows;
};

// The first document key from `when`'s on that `taken` does not hold, added to it: copies made at the same
// millisecond (or on a key the application gave) never share a key.
qint64 freeKey(QSet<qint64>& taken, const QDateTime& when);

// Every document key the database holds, in any table a copy writes and among the parked documents: a
// cash movement has its payment row alone, and the application's clock (which keys the demo's documents of
// today) may have run on from the generator's own moment.
QSet<qint64> usedKeys(DatabaseConnection& db, Error* error);

// Saves a copy of `values` as a new row of `cls` (its log row too) on the open transaction.
bool insertRow(DatabaseConnection& db, const RecordClass& cls, const QVariantMap& values, Error* error);

// Every finished document of the database, by key; or only those with the given keys.
QList<Document> readDocuments(DatabaseConnection& db, Error* error, const QList<qint64>& maps = {});

// The last number given in every numbering of the database ("store/register/code" as `Document::sequence`):
// the larger of its sequence row and the documents that drew on it.
QHash<QString, qint64> lastNumbers(DatabaseConnection& db, Error* error);

// Moves every sequence row to the last number `seq` gave in its numbering, so that the next document the
// sale object makes takes the number after it.
bool saveNumbers(DatabaseConnection& db, const QHash<QString, qint64>& seq, Error* error);

// A change made to each copied row after the common ones (key, dates, opening, running number).
using RowEdit = std::function<void(const RecordClass& cls, QVariantMap& row)>;

// Writes `document` again as the document `map` made at `when` in the register opening `opening`, with the
// next running number of its numbering from `seq` (`Document::sequence` to the last number given). Its e-invoicing
// trace is settled (copies are of days gone by).
bool copyDocument(DatabaseConnection& db, const Document& document, qint64 map, const QDateTime& when, qint64 opening,
                  QHash<QString, qint64>& seq, const RowEdit& edit, Error* error);

} // namespace YearDataCopy
