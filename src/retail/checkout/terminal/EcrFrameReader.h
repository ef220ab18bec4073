#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// Cuts the terminal's byte stream into replies. A frame starts with a control byte: two header bytes read
// as a 16-bit big-endian length (0x00 0x37 for 55 bytes, 0x01 0x2C for 300), then that many bytes of
// message. A frame may arrive split over several reads, or several frames in one read; each complete
// message is handed out once, never a part of one.
//
// Some terminals send bare text instead. A reply text starts with a printable byte and its end is not
// marked on the wire: it is kept until a frame starts after it (then it is whole) or the caller decides
// it is (takeUnframedText, once the terminal has fallen quiet or the text reads as a whole reply).
//
// Only the unfinished tail of the stream is kept, never more than one frame: a header announcing more
// than maximumFrameLength bytes, or bare text longer than that, cannot come from a terminal, so the
// stream is out of step and what is buffered is dropped.
class EcrFrameReader {
public:
    static constexpr int maximumFrameLength = 4096;
    static constexpr int maximumBufferSize = maximumFrameLength + 2;

    // The messages completed by this chunk, oldest first (frames without their header).
    QList<QByteArray> feed(const QByteArray& chunk);
    // The same, handed out one by one as they are cut. Returning false stops (the rest is dropped).
    void feed(const QByteArray& chunk, const std::function<bool(const QByteArray&)>& onMessage);
    // Bare text waiting for its end.
    bool hasUnframedText() const;
    QByteArray unframedText() const { return hasUnframedText() ? m_pending : QByteArray(); }
    // Hands out the bare text waiting (empty when there is none) and forgets it.
    QByteArray takeUnframedText();
    // Bytes of an unfinished frame or bare text waiting for the rest.
    int bufferedSize() const { return int(m_pending.size()); }
    // Frames dropped because their declared length was impossible.
    int droppedCount() const { return m_dropped; }
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
    int m_dropped = 0;
};
