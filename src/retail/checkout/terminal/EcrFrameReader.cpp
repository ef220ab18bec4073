#include "retail/checkout/terminal/EcrFrameReader.h"

#include <algorithm>

namespace {

int ecrFrameLengthAt(const char* bytes)
{
    return (int(static_cast<unsigned char>(bytes[0])) << 8) | int(static_cast<unsigned char>(bytes[1]));
}

} // namespace

QList<QByteArray> EcrFrameReader::feed(const QByteArray& chunk)
{
    QList<QByteArray> messages;
    feed(chunk, [&messages](const QByteArray& message) {
        // Detach from the chunk: the list outlives the call.
        messages.append(QByteArray(message.constData(), message.size()));
        return true;
    });
    return messages;
}

void EcrFrameReader::feed(const QByteArray& chunk, const std::function<bool(const QByteArray&)>& onMessage)
{
    if (chunk.isEmpty())
        return;
    const char* data = chunk.constData();
    const qsizetype size = chunk.size();
    qsizetype pos = 0;

    if (m_pending.isEmpty()) {
        if (data[0] != '\0') {
            onMessage(chunk);
            return;
        }
    } else {
        // Finish the frame left from the last read, taking only the bytes it still needs.
        if (m_pending.size() < 2) {
            const qsizetype take = std::min<qsizetype>(2 - m_pending.size(), size);
            m_pending.append(data, take);
            pos += take;
            if (m_pending.size() < 2)
                return;
        }
        const int length = ecrFrameLengthAt(m_pending.constData());
        if (length > maximumFrameLength) {
            m_pending.clear();
            ++m_dropped;
            return;
        }
        const qsizetype need = 2 + length - m_pending.size();
        const qsizetype take = std::min<qsizetype>(need, size - pos);
        m_pending.append(data + pos, take);
        pos += take;
        if (m_pending.size() < 2 + length)
            return;
        const QByteArray finished = m_pending.mid(2);
        m_pending.clear();
        if (length > 0 && !onMessage(finished))
            return;
    }

    // Whole frames are read in place; only an unfinished tail is copied aside.
    while (pos < size) {
        const qsizetype remaining = size - pos;
        if (remaining < 2) {
            m_pending = chunk.mid(pos);
            break;
        }
        const int length = ecrFrameLengthAt(data + pos);
        if (length > maximumFrameLength) {
            // Out of step with the terminal: nothing after this point can be trusted.
            m_pending.clear();
            ++m_dropped;
            break;
        }
        if (remaining < 2 + length) {
            m_pending = chunk.mid(pos);
            break;
        }
        // A view into the chunk: no copy per frame.
        if (length > 0 && !onMessage(QByteArray::fromRawData(data + pos + 2, length)))
            return;
        pos += 2 + length;
    }
}
