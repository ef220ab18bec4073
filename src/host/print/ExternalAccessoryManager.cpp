/*
 * Serves the list of accessories from the settings and plays the picker over it. The picker reads
 * the list anew each time, reports each accessory through reportConnected() and then emits
 * pickerFinished(), so listeners must be registered before it is shown.
 */
#include "print/ExternalAccessoryManager.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"

#include <QStringList>

namespace {
// Borrowed, not owned: whoever installs a manager keeps it alive until it is replaced or nullptr
// is installed.
ExternalAccessoryManager* installed = nullptr;
}

ExternalAccessoryManager& ExternalAccessoryManager::sharedAccessoryManager()
{
    static ExternalAccessoryManager builtIn;
    return installed ? *installed : builtIn;
}

void ExternalAccessoryManager::installSharedAccessoryManager(ExternalAccessoryManager* manager)
{
    installed = manager;
}

QList<ExternalAccessory> ExternalAccessoryManager::connectedAccessories() const
{
    QList<ExternalAccessory> out;
    // Typed into the settings file or written as one text: either way, entries are separated by commas.
    const QString listed = SettingsBundle::readFromSettingsValueForKey(AccessoriesSettingKey).toStringList().join(QLatin1Char(','));
    for (const QString& entry : listed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        // Split at the first slash: "MAKER/Till/2" has the name "Till/2". An entry without a slash
        // (-1) or starting with one (0) is passed over; a maker of spaces alone is caught after
        // trimming.
        if (slash <= 0)
            continue;
        const ExternalAccessory accessory{entry.left(slash).trimmed(), entry.mid(slash + 1).trimmed()};
        if (!accessory.manufacturer.isEmpty() && !accessory.name.isEmpty())
            out << accessory;
    }
    return out;
}

void ExternalAccessoryManager::showBluetoothAccessoryPicker()
{
    const QList<ExternalAccessory> accessories = connectedAccessories();
    if (accessories.isEmpty()) {
        emit pickerFinished(PickerNotFound, Language::translate(QStringLiteral("alertMessageNoBluetoothAccessory")));
        return;
    }
    for (const ExternalAccessory& accessory : accessories)
        reportConnected(accessory);
    emit pickerFinished(PickerDone, QString());
}
