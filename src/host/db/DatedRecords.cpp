#include "db/DatedRecords.h"

#include <QMutex>

namespace {

struct GuardHolder {
    QMutex mutex;
    DatedRecords::Guard guard;
};

GuardHolder& holder()
{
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

bool mayWrite(DatabaseConnection& db, const PersistentRecord& record, const QList<QDateTime>& dates, Error* error)
{
    if (dates.isEmpty() || ByHand::isActive())
        return true;
    Guard guard;
    {
        QMutexLocker lock(&holder().mutex);
        guard = holder().guard;
    }
    return !guard || guard(db, record, dates, error);
}

ByHand::ByHand(bool active) : m_active(active)
{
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
