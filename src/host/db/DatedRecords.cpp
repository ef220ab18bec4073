/*
 * Decides whether a record's dated values may be written, by asking one process-wide guard.
 * Classes become known by enlisting or at their first checked write, under the mutex that also
 * covers the guard. A ByHand scope exempts its own thread.
 */
#include "db/DatedRecords.h"

#include "db/PersistentRecord.h"

#include <QMutex>

namespace {

struct GuardHolder {
    QMutex mutex;
    DatedRecords::Guard guard;
    QList<DatedRecords::ClassAnswer> answers;
    QList<const RecordClass*> written;
};

GuardHolder& holder()
{
    // Built on first use, so enlisting during static initialisation finds it ready.
    static GuardHolder h;
    return h;
}

thread_local int byHandDepth = 0;

} // namespace

namespace DatedRecords {

void installGuard(Guard guard)
{
    QMutexLocker lock(&holder().mutex);
    holder().guard = std::move(guard);
}

bool enlist(ClassAnswer cls)
{
    QMutexLocker lock(&holder().mutex);
    if (!holder().answers.contains(cls))
        holder().answers.append(cls);
    return true;
}

QList<const RecordClass*> enlistedClasses()
{
    QList<ClassAnswer> answers;
    QList<const RecordClass*> out;
    {
        QMutexLocker lock(&holder().mutex);
        answers = holder().answers;
        out = holder().written;
    }
    // Asked outside the lock: an answer that enlists a class would deadlock on the non-recursive
    // mutex.
    for (ClassAnswer answer : answers) {
        const RecordClass* cls = &answer();
        if (!cls->datedColumns.isEmpty() && !out.contains(cls))
            out.append(cls);
    }
    return out;
}

bool mayWrite(DatabaseConnection& db, const PersistentRecord& record, const QList<QDateTime>& dates, Error* error)
{
    if (dates.isEmpty() || ByHand::isActive())
        return true;
    Guard guard;
    {
        QMutexLocker lock(&holder().mutex);
        // Copied so the guard runs unlocked and may call enlistedClasses.
        guard = holder().guard;
        const RecordClass* cls = &record.recordClass();
        if (!holder().written.contains(cls))
            holder().written.append(cls);
    }
    return !guard || guard(db, record, dates, error);
}

ByHand::ByHand(bool active) : m_active(active)
{
    // Scopes nest: after two, ending the inner leaves depth 1, still exempt.
    if (m_active)
        ++byHandDepth;
}

ByHand::~ByHand()
{
    if (m_active)
        --byHandDepth;
}

bool ByHand::isActive()
{
    return byHandDepth > 0;
}

} // namespace DatedRecords
