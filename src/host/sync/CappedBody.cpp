/*
 * Checks the cap before touching the buffer, so a refused piece leaves the earlier bytes intact.
 */
#include "sync/CappedBody.h"

#include <QtGlobal>

bool CappedBody::append(const char* data, qint64 size)
{
    const qint64 needed = m_bytes.size() + size;
    if (size < 0 || needed > m_cap)
        return false;
    // Cap 100, capacity 60, needed 70: min(100, max(70, 120)) reserves 100.
    if (needed > m_bytes.capacity())
        m_bytes.reserve(qsizetype(qMin(m_cap, qMax(needed, qint64(m_bytes.capacity()) * 2))));
    m_bytes.append(data, qsizetype(size));
    return true;
}
