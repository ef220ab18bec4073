#include "ui/XLNScannerBurst.h"

#include <Qt>

#include <algorithm>

namespace {

// A gap this short is a scanner's or a hand's alike: it parts nothing.
constexpr qint64 kBreakFloorMs = 20;
// A gap this many times the code's own pace ends the hand's keys and starts the scanner's.
constexpr qint64 kBreakFactor = 4;

} // namespace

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
    if (starts) {
        m_run.clear();
        m_gaps.clear();
    }
    m_run.append(ch);
    m_gaps.append(starts ? -1 : gap);
    keyAt(typedAt);
    return starts;
}

qsizetype XLNScannerBurst::paceBreak() const
{
    // The pace of the keys after a gap is known once two gaps follow it. A gap that breaks it parts the
    // hand's keys from the scanner's only when the keys just before it were not at the scanner's pace too:
    // a scanner (or the machine reading it) is late with one key now and then, and such a gap lies inside
    // the burst. The late gap then counts in no pace, so that a hand's gap further back still stands out.
    qint64 tailSum = 0;
    qsizetype tailCount = 0;
    for (qsizetype i = m_gaps.size() - 1; i >= 1; --i) {
        const qint64 gap = m_gaps.at(i);
        if (tailCount >= 2) {
            const qint64 pace = std::max<qint64>(1, (tailSum + tailCount - 1) / tailCount);
            if (gap > kBreakFloorMs && gap > kBreakFactor * pace) {
                if (!scannerPaceBefore(i, pace))
                    return i;
                continue;
            }
        }
        tailSum += gap;
        ++tailCount;
    }
    return 0;
}

bool XLNScannerBurst::scannerPaceBefore(qsizetype at, qint64 pace) const
{
    // The two gaps before the character `at`, three keys: a hand rolls two keys together at times, never
    // three at a scanner's pace.
    if (at < 3)
        return false;
    const qint64 limit = std::max(kBreakFloorMs, kBreakFactor * pace);
    for (qsizetype i = at - 2; i < at; ++i) {
        if (m_gaps.at(i) < 0 || m_gaps.at(i) > limit)
            return false;
    }
    return true;
}

bool XLNScannerBurst::enter(quint64 typedAt)
{
    const qint64 enterGap = sinceLast(typedAt);
    const qsizetype start = paceBreak();
    const qsizetype length = m_run.size() - start;
    qint64 span = 0;
    for (qsizetype i = start + 1; i < m_gaps.size(); ++i)
        span += m_gaps.at(i);
    const bool scan = enterGap >= 0 && enterGap <= MaxEnterGapMs && length >= MinLength
        && span <= (length - 1) * qint64(MaxMeanGapMs);
    m_code = scan ? m_run.mid(start) : QString();
    m_codeStart = scan ? int(start) : 0;
    m_run.clear();
    m_gaps.clear();
    m_lastRead.invalidate();
    m_lastTyped = 0;
    return scan;
}

void XLNScannerBurst::reset()
{
    m_code.clear();
    m_codeStart = 0;
    m_run.clear();
    m_gaps.clear();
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
