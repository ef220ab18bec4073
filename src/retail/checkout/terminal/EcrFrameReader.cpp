#include "retail/checkout/terminal/EcrFrameReader.h"

#include <utility>

namespace {

// A frame's first header byte is the high byte of its length: 0x00 to 0x10 for the lengths a terminal
// sends. Any other control byte starts no reply either; printable bytes start bare text.
bool ecrStartsFrame(char byte)
{
    return static_cast<unsigned char>(byte) < 0x20;
}

int ecrFrameLengthAt(const char* bytes)
{
    return (int(static_cast<unsigned char>(bytes[0])) << 8) | int(static_cast<unsigned char>(bytes[1]));
}

} // namespace

QList<QByteArray> EcrFrameReader::feed(const QByteArray& chunk)
{
    QList<QByteArray> messages;
    feed(chunk, [&messages](const QByteArray& message) {
        messages.append(message);
        return true;
    });
    return messages;
}

bool EcrFrameReader::hasUnframedText() const
{
    return !m_pending.isEmpty() && !ecrStartsFrame(m_pending.at(0));
}

QByteArray EcrFrameReader::takeUnframedText()
{
    if (!hasUnframedText())
        return {};
    return std::exchange(m_pending, QByteArray());
}

void EcrFrameReader::feed(const QByteArray& chunk, const std::function<bool(const QByteArray&)>& onMessage)
{
    if (chunk.isEmpty())
        return;
    m_pending.append(chunk);
    qsizetype pos = 0;
    const auto keepFrom = [this](qsizetype from) { m_pending.remove(0, from); };
    while (pos < m_pending.size()) {
        const char* data = m_pending.constData() + pos;
        const qsizetype remaining = m_pending.size() - pos;
        if (!ecrStartsFrame(data[0])) {
            // Bare text: whole once a frame starts after it; until then it waits.
            qsizetype end = 1;
            while (end < remaining && !ecrStartsFrame(data[end]))
                ++end;
            if (end == remaining) {
                if (remaining > maximumFrameLength) {
                    m_pending.clear();
                    ++m_dropped;
                    return;
                }
                keepFrom(pos);
                return;
            }
            const QByteArray text(data, end);
            pos += end;
            if (!onMessage(text)) {
                m_pending.clear();
                return;
            }
            continue;
        }
        if (remaining < 2) {
            keepFrom(pos);
            return;
        }
        const int length = ecrFrameLengthAt(data);
        if (length > maximumFrameLength) {
            // Out of step with the terminal: nothing after this point can be trusted.
            m_pending.clear();
            ++m_dropped;
            return;
        }
        if (remaining < 2 + length) {
            keepFrom(pos);
            return;
        }
        const QByteArray message(data + 2, length);
        pos += 2 + length;
        if (length > 0 && !onMessage(message)) {
            m_pending.clear();
            return;
        }
    }
    m_pending.clear();
}
