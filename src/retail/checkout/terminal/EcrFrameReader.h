#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// Cuts the terminal's byte stream into replies. A frame is 0x00-led: two header bytes read as a 16-bit
// big-endian length, then that many bytes of message. A frame may arrive split over several reads, or
// several frames in one read; each complete message is handed out once. A read that does not start with
// 0x00 while no frame is pending is taken whole as one unframed reply (some terminals send bare text).
//
// Only the unfinished tail of the stream is kept, never more than one frame: a header announcing more
// than maximumFrameLength bytes cannot come from a terminal, so the stream is out of step and what is
// buffered is dropped.
class EcrFrameReader {
public:
    static constexpr int maximumFrameLength = 4096;
    static constexpr int maximumBufferSize = maximumFrameLength + 2;

    // The messages completed by this chunk, oldest first (frames without their header).
    QList<QByteArray> feed(const QByteArray& chunk);
    // The same, handed out one by one as they are cut; a message handed out may point into `chunk`, so it
    // is valid only during the call. Returning false stops (the rest of the chunk is dropped).
    void feed(const QByteArray& chunk, const std::function<bool(const QByteArray&)>& onMessage);
    // Bytes of an unfinished frame waiting for the rest.
    int bufferedSize() const { return int(m_pending.size()); }
    // Frames dropped because their declared length was impossible.
    int droppedCount() const { return m_dropped; }
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
    int m_dropped = 0;
};
