/*
 * Keeps one table from class name to factory for the whole program, shared by the functions below;
 * registering a name again replaces its factory.
 */
#include "ui/controls/FilePreviewCellRegistry.h"

#include <QHash>

namespace {

QHash<QString, FilePreviewCellRegistry::Factory>& cellFactories()
{
    static QHash<QString, FilePreviewCellRegistry::Factory> table;
    return table;
}

} // namespace

void FilePreviewCellRegistry::registerCellClass(const QString& className, Factory factory)
{
    cellFactories().insert(className, std::move(factory));
}

void FilePreviewCellRegistry::unregisterCellClass(const QString& className)
{
    cellFactories().remove(className);
}

FilePreviewCollectionViewCell* FilePreviewCellRegistry::makeCell(const QString& className)
{
    // A name stored with an empty factory counts as absent, since calling an empty std::function
    // would throw.
    const auto it = cellFactories().constFind(className);
    return it == cellFactories().constEnd() || !*it ? nullptr : (*it)();
}
