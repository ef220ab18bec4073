#pragma once

#include "core/Error.h"
#include "ui/controls/FilePreviewObject.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class FilePreviewCollectionViewCell;

// Lays a report out from its data dictionary and writes it as a PDF file: the title on top of the first
// page, then the report block, the report header, every section (header, rows, footer) and the report
// footer, each element in a cell of its own height, on as many pages as they need.
class FilePreviewPdfWriter {
public:
    enum class Placement { Report, CollectionHeader, SectionHeader, Row, SectionFooter, CollectionFooter };
    struct Element {
        Placement placement;
        std::shared_ptr<FilePreviewObject> object;
    };

    // The elements in the order they are printed. Sections follow their keys, numbers in numeric order
    // ("2" before "10") and before other keys, since a dictionary has no order of its own.
    static QList<Element> orderedElements(const QVariantMap& dataDictionary);

    // A name safe for a file: path separators and characters no file system takes become "-", control
    // characters go, leading and trailing dots and blanks go, ".pdf" is added. Nothing left gives "report.pdf".
    static QString cleanedFileName(const QString& fileName);

    // A folder of this run's previews, removed when the program ends.
    static QString temporaryFolder();

    // Writes the report into folder/cleanedFileName(fileName) (replacing an older preview of that name) and
    // answers the file's path; an empty path and the error when the file cannot be written.
    static QString writePdf(const QVariantMap& dataDictionary, const QString& xibName, const QString& orientation,
                            const QString& fileName, const QString& reportTitle, const QString& folder,
                            Error* error = nullptr);

    // The cell the preview uses for an element: the class registered under the prefix, else a generic one.
    static FilePreviewCollectionViewCell* makeCellForPlacement(Placement placement, const QString& xibName);
};
