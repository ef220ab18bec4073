#include "app/DataFolderModes.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kFolder = kFile | QFileDevice::ExeOwner;

void close(const QFileInfo& info)
{
    if (info.isSymLink())
        return;
    const QFileDevice::Permissions want = info.isDir() ? kFolder : kFile;
    // Only what differs is written: a folder already closed costs one stat per entry.
    if ((info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) != want
        && !QFile::setPermissions(info.absoluteFilePath(), want))
        qWarning().noquote() << "could not make" << info.absoluteFilePath() << "the owner's only";
}

// A folder shared on purpose (a temporary folder with its sticky bit, the home folder) is not the
// application's to close, even when a data folder was pointed at it.
bool isSharedFolder(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return true;
    return (st.st_mode & S_ISVTX) != 0 || QDir(folder) == QDir::home() || QDir(folder).isRoot();
}

} // namespace

void DataFolderModes::makeOwnerOnly(const QString& folder)
{
    const QFileInfo top(folder);
    if (!top.isDir() || top.isSymLink())
        return;
    if (!isSharedFolder(folder))
        close(top);
    // What the application keeps there, and nothing else a folder pointed at by mistake may hold.
    static const QStringList files = {QStringLiteral("settings.ini"), QStringLiteral("smtp-password"),
                                      QStringLiteral("demo-smtp-password"), QStringLiteral("demo-peers.log")};
    static const QStringList folders = {QStringLiteral("Library"), QStringLiteral("backups"),
                                        QStringLiteral("demo-print"), QStringLiteral("demo-mail")};
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (entry.isDir() && folders.contains(name)) {
            close(entry);
            QDirIterator it(entry.absoluteFilePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                close(it.fileInfo());
            }
        } else if (!entry.isDir() && (files.contains(name) || name.startsWith(QLatin1String("tameio")))) {
            close(entry);
        }
    }
}
