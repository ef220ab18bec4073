#include "app/DataFolderLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <memory>

namespace {

QMutex& lockMutex()
{
    static QMutex m;
    return m;
}

std::atomic<int> closingWait{30000};

QString runningFileName(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("tameio.running"));
}

QByteArray ownPid()
{
    return QByteArray::number(QCoreApplication::applicationPid());
}

QByteArray pidIn(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.read(32).trimmed() : QByteArray();
}

// A mark of this process's (and only of it: a newer run may already have its own) is taken away.
void removeOwnMark(const QString& fileName)
{
    if (pidIn(fileName) == ownPid())
        QFile::remove(fileName);
}

// The lock this process holds and the folder it is in; its marks go after the lock itself, also when
// the process ends without a release.
struct HeldLock {
    std::unique_ptr<QLockFile> file;
    QString folder;
    QPointer<QCoreApplication> hookedApplication;

    void reset()
    {
        file.reset();
        if (folder.isEmpty())
            return;
        removeOwnMark(DataFolderLock::closingFileName(folder));
        removeOwnMark(runningFileName(folder));
        folder.clear();
    }
    ~HeldLock() { reset(); }
};

HeldLock& held()
{
    static HeldLock lock;
    return lock;
}

// A run that marked itself closing while it still holds the lock (its process id in both).
bool holderIsClosing(QLockFile& file, const QString& folder)
{
    qint64 pid = 0;
    QString host;
    QString app;
    return file.getLockInfo(&pid, &host, &app) && pid > 0
        && pidIn(DataFolderLock::closingFileName(folder)) == QByteArray::number(pid);
}

Error inUse(QLockFile& file, const QString& folder, const QString& name)
{
    qint64 pid = 0;
    QString host;
    QString app;
    file.getLockInfo(&pid, &host, &app);
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageDataFolderInUse"))
        .withArguments({QDir::toNativeSeparators(folder)})
        .withDetail(QStringLiteral("%1 held by process %2 (%3)").arg(name).arg(pid).arg(app));
}

} // namespace

QString DataFolderLock::lockFileName(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("tameio.lock"));
}

QString DataFolderLock::closingFileName(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("tameio.closing"));
}

int DataFolderLock::closingWaitMs()
{
    return closingWait;
}

void DataFolderLock::setClosingWaitMs(int ms)
{
    closingWait = ms;
}

bool DataFolderLock::acquire(const QString& folder, Error* error, const std::function<void(const Error&)>& waiting)
{
    QMutexLocker lock(&lockMutex());
    const QString name = lockFileName(folder);
    if (held().file && held().file->fileName() == name && held().file->isLocked())
        return true;
    auto file = std::make_unique<QLockFile>(name);
    // Never stale by age: a till runs for days. A dead process's lock is still recognised by its id.
    file->setStaleLockTime(0);
    bool taken = file->tryLock(0);
    if (!taken && file->error() == QLockFile::LockFailedError && holderIsClosing(*file, folder)) {
        const QString shown = QDir::toNativeSeparators(folder);
        if (waiting)
            waiting(Error::errorWithTranslationKey(QStringLiteral("alertMessageDataFolderClosing")).withArguments({shown}));
        // In short steps, so that the notice is drawn meanwhile (nothing else runs yet).
        const QDeadlineTimer deadline(closingWait.load());
        while (!taken && file->error() == QLockFile::LockFailedError && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            taken = file->tryLock(int(std::min<qint64>(100, std::max<qint64>(0, deadline.remainingTime()))));
        }
        if (!taken && file->error() == QLockFile::LockFailedError) {
            setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageDataFolderStillClosing"))
                                .withArguments({shown, QString::number((closingWait.load() + 999) / 1000)})
                                .withDetail(inUse(*file, folder, name).detail()));
            return false;
        }
    }
    if (!taken) {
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
        setError(error, inUse(*file, folder, name));
        return false;
    }
    // It names the process and the host: the owner's only, as the rest of the folder.
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    held().reset();
    held().file = std::move(file);
    held().folder = folder;
    // The mark of a run that ended while closing (killed) goes; this run's is made now, while there is room,
    // and only renamed when it closes.
    QFile::remove(closingFileName(folder));
    QFile running(runningFileName(folder));
    if (running.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        running.write(ownPid() + '\n');
        running.close();
        running.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app && held().hookedApplication != app) {
        held().hookedApplication = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { markClosing(); });
    }
    return true;
}

void DataFolderLock::markClosing()
{
    QMutexLocker lock(&lockMutex());
    if (!held().file || held().folder.isEmpty())
        return;
    const QString running = runningFileName(held().folder);
    const QString closing = closingFileName(held().folder);
    QFile::remove(closing);
    if (pidIn(running) != ownPid() || !QFile::rename(running, closing))
        qWarning("data folder lock: this run could not be marked as closing");
}

void DataFolderLock::release()
{
    QMutexLocker lock(&lockMutex());
    held().reset();
}
