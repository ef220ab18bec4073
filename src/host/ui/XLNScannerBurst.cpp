#include "ui/XLNScannerBurst.h"

#include <Qt>

qint64 XLNScannerBurst::sinceLast(quint64 typedAt) const
{
    if (!m_lastRead.isValid())
        return -1;
    if (typedAt != 0 && m_lastTyped != 0 && typedAt >= m_lastTyped)
        return qint64(typedAt - m_lastTyped);
    return m_lastRead.elapsed();
}

void XLNScannerBurst::keyAt(quint64 typedAt)
{
    m_lastRead.start();
    m_lastTyped = typedAt;
}

bool XLNScannerBurst::character(QChar ch, quint64 typedAt)
{
    const qint64 gap = sinceLast(typedAt);
    const bool starts = gap < 0 || gap > MaxGapMs;
    if (starts)
        m_code.clear();
    m_code.append(ch);
    keyAt(typedAt);
    return starts;
}

bool XLNScannerBurst::enter(quint64 typedAt)
{
    const qint64 gap = sinceLast(typedAt);
    const bool scan = gap >= 0 && gap <= MaxEnterGapMs && m_code.size() >= MinLength;
    if (!scan)
        m_code.clear();
    m_lastRead.invalidate();
    m_lastTyped = 0;
    return scan;
}

void XLNScannerBurst::reset()
{
    m_code.clear();
    m_lastRead.invalidate();
    m_lastTyped = 0;
}

bool XLNScannerBurst::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}
