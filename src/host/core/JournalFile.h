#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The steps of a small reserved journal file that must survive a kill or a power cut: whole writes and reads
// at a position, a sync of the data that a test can make fail, and the sync of a new file's folder entry.
// errno tells why a step failed.
namespace JournalFile {

// All of `bytes` at `at`, or false.
bool writeAllAt(int fd, const QByteArray& bytes, qint64 at);
// Up to `bytes` from `at`: fewer where the file ends or a read fails.
QByteArray readAt(int fd, qint64 at, qint64 bytes);
// The data is on the disk; `fault`, when set and true, stands for a disk that refuses (EIO).
bool syncData(int fd, const std::function<bool()>& fault = {});
// The folder's entry of a file just made is on the disk too, or a power cut could lose the whole file.
bool syncFolder(const QString& folder);

} // namespace JournalFile
