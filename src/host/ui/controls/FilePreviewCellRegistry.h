#pragma once

#include <QString>

#include <functional>

class FilePreviewCollectionViewCell;

// The report cell classes by name. A report names its cells by a prefix: the preview asks for
// "<prefix>ReportCollectionViewCell", "<prefix>CollectionViewCell" and "<prefix>CollectionViewHeaderFooterView"
// and falls back to the generic cells for a name nobody registered.
class FilePreviewCellRegistry {
public:
    using Factory = std::function<FilePreviewCollectionViewCell*()>;

    static void registerCellClass(const QString& className, Factory factory);
    template <class T>
    static void registerCellClass(const QString& className)
    {
        registerCellClass(className, [] { return new T(); });
    }
    static void unregisterCellClass(const QString& className);
    // A new cell of the class (not yet woken), or nullptr when none is registered under the name.
    static FilePreviewCollectionViewCell* makeCell(const QString& className);
};
