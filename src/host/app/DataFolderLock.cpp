#include "app/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMutex>

#include <memory>

namespace {

QMutex& lockMutex()
{
    static QMutex m;
    return m;
}

std::unique_ptr<QLockFile>& held()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

} // namespace

QString DataFolderLock::lockFileName(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("tameio.lock"));
}

bool DataFolderLock::acquire(const QString& folder, Error* error)
{
    QMutexLocker lock(&lockMutex());
    const QString name = lockFileName(folder);
    if (held() && held()->fileName() == name && held()->isLocked())
        return true;
    auto file = std::make_unique<QLockFile>(name);
    // Never stale by age: a till runs for days. A dead process's lock is still recognised by its id.
    file->setStaleLockTime(0);
    if (!file->tryLock(0)) {
        // Only a lock another process holds means another application; a folder that cannot be written is
        // a different fault with a different cure.
        if (file->error() != QLockFile::LockFailedError) {
            setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageDataFolderNotWritable"))
                                .withArguments({QDir::toNativeSeparators(folder)})
                                .withDetail(QStringLiteral("%1 could not be made (QLockFile error %2)")
                                                .arg(name)
                                                .arg(int(file->error()))));
            return false;
        }
        qint64 pid = 0;
        QString host;
        QString app;
        file->getLockInfo(&pid, &host, &app);
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageDataFolderInUse"))
                            .withArguments({QDir::toNativeSeparators(folder)})
                            .withDetail(QStringLiteral("%1 held by process %2 (%3)").arg(name).arg(pid).arg(app)));
        return false;
    }
    // It names the process and the host: the owner's only, as the rest of the folder.
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    held() = std::move(file);
    return true;
}

void DataFolderLock::release()
{
    QMutexLocker lock(&lockMutex());
    held().reset();
}
