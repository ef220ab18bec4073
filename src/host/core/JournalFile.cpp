/*
 * Wraps positioned file calls so that short transfers and interrupted calls are carried on to the
 * end. The calls take explicit positions and leave the descriptor's own offset alone. Writing does
 * not sync: a caller that needs the bytes on disk calls `syncData` afterwards, and `syncFolder`
 * once for a new file.
 */
#include "core/JournalFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JournalFile {

bool writeAllAt(int fd, const QByteArray& bytes, qint64 at)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // A short write goes on where it stopped: 60 of 100 bytes written at 4096 leaves 40 for
        // 4156.
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is given here for the caller to read.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray readAt(int fd, qint64 at, qint64 bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(bytes - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // Cuts off the uninitialized tail that no read filled; an empty result can mean the end of the
    // file or a failed read.
    out.truncate(done);
    return out;
}

bool syncData(int fd, const std::function<bool()>& fault)
{
    // The fault is asked before the real sync, which is then not tried.
    if (fault && fault()) {
        errno = EIO;
        return false;
    }
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool syncFolder(const QString& folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    int rc;
    // Only an interrupted sync is repeated; the descriptor is closed whatever the result.
    while ((rc = ::fsync(dir)) != 0 && errno == EINTR) {
    }
    ::close(dir);
    return rc == 0;
}

} // namespace JournalFile
