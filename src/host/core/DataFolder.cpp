#include "core/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

QString DataFolder::path()
{
    QString p = qEnvironmentVariable("TAMEIO_DATA_DIR");
    if (p.isEmpty()) {
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tameio");
    }
    QDir().mkpath(p);
    return QDir(p).absolutePath();
}

QString DataFolder::databaseFile()
{
    return path() + QStringLiteral("/tameio.sqlite");
}

QString DataFolder::libraryFolder()
{
    const QString p = path() + QStringLiteral("/Library");
    QDir().mkpath(p);
    return p;
}
