#pragma once

#include <QByteArray>

// An answer's body read up to a cap. The buffer grows by doubling but never past the cap, so an answer that
// runs up to it holds no more than the cap in memory: doubling alone reaches twice the cap just below it.
class CappedBody {
public:
    explicit CappedBody(qint64 cap)
        : m_cap(cap)
    {
    }

    // Appends the bytes unless they would take the body past the cap; false then, and nothing is kept of them.
    bool append(const char* data, qint64 size);
    const QByteArray& bytes() const { return m_bytes; }
    void clear() { m_bytes.clear(); }
    qint64 cap() const { return m_cap; }

private:
    qint64 m_cap = 0;
    QByteArray m_bytes;
};
