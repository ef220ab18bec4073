#include "app/DataFolderModes.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

void DataFolderModes::makeOwnerOnly(const QString& folder)
{
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions dir = file | QFileDevice::ExeOwner;
    const auto close = [&](const QFileInfo& info) {
        if (info.isSymLink())
            return;
        const QFileDevice::Permissions want = info.isDir() ? dir : file;
        // Only what differs is written: a folder already closed costs one stat per entry.
        if ((info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) != want
            && !QFile::setPermissions(info.absoluteFilePath(), want))
            qWarning().noquote() << "could not make" << info.absoluteFilePath() << "the owner's only";
    };
    const QFileInfo top(folder);
    if (!top.isDir())
        return;
    close(top);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        close(it.fileInfo());
    }
}
