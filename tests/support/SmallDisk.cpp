/*
 * Mounts a size-limited tmpfs on a temporary folder with the system's mount command and unmounts
 * it on destruction. Filling and releasing share one filler path, so releasing deletes just what
 * filling wrote.
 */
#include "support/SmallDisk.h"

#include <QFile>
#include <QProcess>

namespace {

bool runMountCommand(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString fillerOf(const QString& dir)
{
    return dir + QStringLiteral("/filler");
}

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    // Without a folder there is nothing to mount on, and m_mounted keeps its default of false, as
    // it does when mount fails or times out.
    if (m_dir.isValid())
        m_mounted = runMountCommand(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                               QStringLiteral("-o"),
                                                               QStringLiteral("size=%1").arg(bytes),
                                                               QStringLiteral("tmpfs"), m_dir.path()});
}

SmallDisk::~SmallDisk()
{
    // A plain umount is refused while a file there is still open; -l detaches the file system
    // anyway. This runs before m_dir is destroyed, so the folder is no longer a mount point when
    // it is removed.
    if (m_mounted && !runMountCommand(QStringLiteral("umount"), {m_dir.path()}))
        runMountCommand(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
}

qint64 SmallDisk::fill()
{
    QFile filler(fillerOf(m_dir.path()));
    // Unbuffered, so each write goes straight to the file system and a full disk shows in that
    // write's own result.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return 0;
    qint64 written = 0;
    // Large pieces first, then single bytes for what the last piece could not take.
    for (const qint64 piece : {qint64(64 * 1024), qint64(1)}) {
        const QByteArray block(qsizetype(piece), 'f');
        while (filler.write(block) == piece)
            written += piece;
    }
    filler.close();
    return written;
}

void SmallDisk::release()
{
    QFile::remove(fillerOf(m_dir.path()));
}
