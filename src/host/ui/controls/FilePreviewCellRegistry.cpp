#include "ui/controls/FilePreviewCellRegistry.h"

#include <QHash>

namespace {

QHash<QString, FilePreviewCellRegistry::Factory>& factories()
{
    static QHash<QString, FilePreviewCellRegistry::Factory> table;
    return table;
}

} // namespace

void FilePreviewCellRegistry::registerCellClass(const QString& className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

void FilePreviewCellRegistry::unregisterCellClass(const QString& className)
{
    factories().remove(className);
}

FilePreviewCollectionViewCell* FilePreviewCellRegistry::makeCell(const QString& className)
{
    const auto it = factories().constFind(className);
    return it == factories().constEnd() || !*it ? nullptr : (*it)();
}
