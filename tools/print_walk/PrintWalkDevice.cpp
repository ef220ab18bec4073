/*
 * Switches the process to a given data folder, prepares it as a demo device, and remembers the
 * folder that was in use before.
 */
#include "PrintWalkDevice.h"

#include "app/AppDelegate.h"
#include "core/DataFolder.h"
#include "retail/shell/DemoDeviceStart.h"

#include <QDir>

namespace {

QString& peersDataFolder()
{
    static QString folder;
    return folder;
}

} // namespace

bool PrintWalkDevice::prepareInFolderWithError(const QString& folder, Error* error)
{
    // Read before the variable below changes; the empty check keeps the first folder when this
    // runs again.
    if (peersDataFolder().isEmpty())
        peersDataFolder() = DataFolder::path();
    qputenv("TAMEIO_DATA_DIR", QDir(folder).absolutePath().toUtf8());
    if (qEnvironmentVariableIsEmpty("TAMEIO_NO_DEMO_DOCUMENTS"))
        qputenv("TAMEIO_NO_DEMO_DOCUMENTS", "1");
    DemoDeviceStart::install();
    return AppDelegate::prepareDataWithError(error);
}

QString PrintWalkDevice::demoPrintFolder()
{
    return (peersDataFolder().isEmpty() ? DataFolder::path() : peersDataFolder()) + QStringLiteral("/demo-print");
}
