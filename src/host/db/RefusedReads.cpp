/*
 * Holds one process-wide refusal rule, guarded by a mutex, with an atomic flag in front of it.
 * Setting a rule replaces the previous one, and matching reads use up first its passes, then its
 * refusals.
 */
#include "db/RefusedReads.h"

#include <QMutex>

#include <algorithm>
#include <atomic>

namespace {
// Most processes never refuse a read: one load of a flag on each read, the lock only when a refusal is set.
std::atomic<bool> g_armed{false};
QMutex g_mutex;
QString g_fragment;
int g_left = 0;
int g_pass = 0;
int g_refused = 0;
}

namespace RefusedReads {

void refuse(const QString& fragment, int times)
{
    refuseAfter(fragment, 0, times);
}

void refuseAfter(const QString& fragment, int passed, int times)
{
    QMutexLocker lock(&g_mutex);
    g_fragment = fragment;
    g_left = times;
    g_pass = std::max(0, passed);
    g_refused = 0;
    g_armed.store(!fragment.isEmpty() && times != 0);
}

void clear()
{
    QMutexLocker lock(&g_mutex);
    g_fragment.clear();
    g_left = 0;
    g_pass = 0;
    g_refused = 0;
    g_armed.store(false);
}

bool takeRefusal(const QString& sql)
{
    if (!g_armed.load(std::memory_order_relaxed))
        return false;
    QMutexLocker lock(&g_mutex);
    // Checked again under the lock, since another thread may have used the last refusal after the
    // flag was read.
    if (g_fragment.isEmpty() || g_left == 0 || !sql.contains(g_fragment))
        return false;
    if (g_pass > 0) {
        --g_pass;
        return false;
    }
    // A negative count skips the decrement, so it never runs out. With passed 1 and times 2, the
    // first match runs, the next two are refused, and the flag drops.
    if (g_left > 0 && --g_left == 0)
        g_armed.store(false);
    ++g_refused;
    return true;
}

int refusedCount()
{
    QMutexLocker lock(&g_mutex);
    return g_refused;
}

}
