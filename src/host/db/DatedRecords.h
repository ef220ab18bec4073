#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QList>

#include <functional>

class DatabaseConnection;
class PersistentRecord;
struct RecordClass;

// The one question every dated record is asked before it is written: a record of a class that names its
// dated columns (RecordClass::datedColumns), inserted with one of them or with one changed, is written only
// when the installed guard allows it. The guard answers with the words the user reads; a refusal fails the
// save, and the transaction leaves the database as it was.
namespace DatedRecords {

// `dates`: the dated values this write sets. The guard may add follow-ups to `db` (after the commit).
using Guard = std::function<bool(DatabaseConnection& db, const PersistentRecord& record, const QList<QDateTime>& dates,
                                 Error* error)>;

// One guard per process; an empty one asks nothing.
void installGuard(Guard guard);

// The record classes that name dated columns: each enlists itself beside its definition
// (TAMEIO_DATED_RECORD), and any other is enlisted by its first dated write. What asks of every dated
// record (the newest moment at a start) takes them from here.
using ClassAnswer = const RecordClass& (*)();
bool enlist(ClassAnswer cls);
QList<const RecordClass*> enlistedClasses();
bool mayWrite(DatabaseConnection& db, const PersistentRecord& record, const QList<QDateTime>& dates, Error* error);

// Within its scope, on this thread, the records written carry the date of a paper (a handwritten document),
// not the clock's: the guard is not asked.
class ByHand {
public:
    explicit ByHand(bool active = true);
    ~ByHand();
    ByHand(const ByHand&) = delete;
    ByHand& operator=(const ByHand&) = delete;
    static bool isActive();

private:
    bool m_active;
};

} // namespace DatedRecords

// Enlists a record class defined with TAMEIO_DEFINE_RECORD as one whose rows the clock dates.
#define TAMEIO_DATED_RECORD(Class) \
    [[maybe_unused]] static const bool tameioDatedRecord##Class = DatedRecords::enlist(&Class::staticRecordClass);
