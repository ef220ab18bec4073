/*
 * Unpacks a compressed file by running the zstd program; success means it ended in time, normally
 * and with exit code 0. One function takes the target path, the other derives it and hands the
 * work to the first.
 */
#include "support/RestoredCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

bool restoreCopy(const QString& copy, const QString& into, QString* why)
{
    QProcess zstd;
    // Puts zstd's error output into the same stream, so readAll below can pass it on.
    zstd.setProcessChannelMode(QProcess::MergedChannels);
    zstd.start(QStringLiteral("zstd"), {QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("-f"), copy,
                                        QStringLiteral("-o"), into});
    const bool finished = zstd.waitForFinished(120000);
    if (!finished) {
        zstd.kill();
        zstd.waitForFinished(5000);
    }
    const bool ok = finished && zstd.exitStatus() == QProcess::NormalExit && zstd.exitCode() == 0;
    if (!ok && why)
        *why = zstd.errorString() + QLatin1Char(' ') + QString::fromUtf8(zstd.readAll());
    return ok;
}

QString restoredCopy(const QString& copy)
{
    const QFileInfo info(copy);
    // Just the last suffix is dropped: backups/a.db.zst is restored to restored-a.db, one folder
    // above the copy.
    const QString into = info.absoluteDir().absoluteFilePath(QStringLiteral("../restored-") + info.completeBaseName());
    QFile::remove(into);
    return restoreCopy(copy, into) ? QDir::cleanPath(into) : QString();
}
