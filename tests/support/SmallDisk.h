#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (tmpfs of the given size, mounted on a temporary folder), that a test fills
// to the last byte and frees again: what a shop's full disk does to a write. Mounting needs the right to;
// where it is missing, `isMounted` is false and the test skips.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Writes a filler file until the file system refuses another byte; answers the bytes written.
    qint64 fill();
    // Removes the filler.
    void release();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
