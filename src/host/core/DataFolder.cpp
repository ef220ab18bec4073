/*
 * Works out the data folder afresh on each call and creates it when missing; the database and
 * Library paths are built on it, so asking for either creates the folder too.
 */
#include "core/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString DataFolder::path()
{
    QString p = qEnvironmentVariable("TAMEIO_DATA_DIR");
    if (p.isEmpty()) {
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tameio");
    }
    // Permissions are set only on a folder made here; one that already exists keeps its own.
    if (!QFileInfo::exists(p) && QDir().mkpath(p)) {
        // It holds the database and the back-office key: the owner's only.
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A relative TAMEIO_DATA_DIR is resolved against the current working directory.
    return QDir(p).absolutePath();
}

QString DataFolder::databaseFile()
{
    return path() + QStringLiteral("/tameio.sqlite");
}

QString DataFolder::libraryFolder()
{
    const QString p = path() + QStringLiteral("/Library");
    if (!QFileInfo::exists(p) && QDir().mkpath(p))
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return p;
}
