/*
 * Turns a report's data dictionary into a paginated A4 PDF by rendering widgets onto a painter.
 * writePdf opens the file and the painter, then orderedElements flattens the dictionary,
 * placeOnPages loads and measures a cell for each element and gives it a page and a y, and
 * paintPlacedElements draws them. Placing is finished before painting starts, because each page
 * prints the total page count. The placed list and the cell vector run in parallel: index i in one
 * belongs to index i in the other.
 */
#include "ui/controls/FilePreviewPdfWriter.h"

#include "ui/controls/FilePreviewCellRegistry.h"
#include "ui/controls/FilePreviewCollectionViewCell.h"

#include <QDir>
#include <QFont>
#include <QLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Widgets are laid out in the screen's logical pixels; writing at the same resolution keeps their
// fonts and sizes as designed.
constexpr int Resolution = 96;
// Pixels at the resolution above: 40 / 96 inch is about 10.6 mm.
constexpr int PageMargin = 40;
constexpr int TitleHeight = 56;
constexpr int PageNumberHeight = 24;

QList<std::shared_ptr<FilePreviewObject>> objectsUnder(const QVariantMap& dictionary, const QString& key,
                                                       const QString& part)
{
    // A missing key, or a value that is no map, becomes an empty map here, so an absent part
    // simply yields no elements.
    return FilePreviewObject::objectsFromValue(dictionary.value(key).toMap().value(part));
}

bool isHeaderFooter(FilePreviewPdfWriter::Placement p)
{
    return p != FilePreviewPdfWriter::Placement::Report && p != FilePreviewPdfWriter::Placement::Row;
}

// The page counts from 0, and y is measured from the top edge of the sheet, margin included.
struct PlacedElement {
    FilePreviewPdfWriter::Element element;
    int page = 0;
    int y = 0;
    int height = 0;
};

} // namespace

QList<FilePreviewPdfWriter::Element> FilePreviewPdfWriter::orderedElements(const QVariantMap& dataDictionary)
{
    using namespace FilePreviewKeys;
    QList<Element> out;
    auto add = [&out](Placement placement, const QList<std::shared_ptr<FilePreviewObject>>& objects) {
        for (const auto& object : objects) {
            // Nulls are dropped here, so the placing and measuring code can dereference each
            // element's object without a check.
            if (object)
                out.append({placement, object});
        }
    };
    add(Placement::Report, objectsUnder(dataDictionary, CollectionViewReport, MainCell));
    add(Placement::CollectionHeader, objectsUnder(dataDictionary, CollectionViewHeader, SectionHeader));

    QStringList sections;
    for (auto it = dataDictionary.begin(); it != dataDictionary.end(); ++it) {
        // The three reserved keys have fixed places before and after the sections and must not be
        // printed a second time as sections.
        if (it.key() != CollectionViewReport && it.key() != CollectionViewHeader && it.key() != CollectionViewFooter)
            sections.append(it.key());
    }
    // Section keys are mostly numbers (payment-way groups): numbers in numeric order, then the rest.
    std::sort(sections.begin(), sections.end(), [](const QString& a, const QString& b) {
        bool aNumber = false;
        bool bNumber = false;
        const double x = a.toDouble(&aNumber);
        const double y = b.toDouble(&bNumber);
        // Keys of equal value but different spelling, such as "2" and "2.0", fall through to the
        // text comparison, so their order is still fixed. The keys "abc", "10", "2.0" and "2" come
        // out as "2", "2.0", "10", "abc".
        if (aNumber && bNumber && x != y)
            return x < y;
        if (aNumber != bNumber)
            return aNumber;
        return a < b;
    });
    for (const QString& section : sections) {
        add(Placement::SectionHeader, objectsUnder(dataDictionary, section, SectionHeader));
        add(Placement::Row, objectsUnder(dataDictionary, section, MainCell));
        add(Placement::SectionFooter, objectsUnder(dataDictionary, section, SectionFooter));
    }
    add(Placement::CollectionFooter, objectsUnder(dataDictionary, CollectionViewFooter, SectionFooter));
    return out;
}

// The order of the steps matters: the extension comes off first, so that trimming and shortening
// work on the bare name, and goes back on at the end. "Day 5/3.PDF" becomes "Day 5-3.PDF", then
// "Day 5-3", then "Day 5-3.pdf".
QString FilePreviewPdfWriter::cleanedFileName(const QString& fileName)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(fileName.size());
    for (const QChar c : fileName) {
        // Format characters are invisible ones such as direction marks, which would make two
        // different names look the same.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        out.append(forbidden.contains(c) ? QLatin1Char('-') : c);
    }
    if (out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        out.chop(4);
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace()))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace()))
        out.chop(1);
    // Most file systems take 255 bytes; leave room for the extension and a copy number.
    while (out.toUtf8().size() > 200)
        out.chop(1);
    // Reached for names such as ".." or ".pdf", of which the steps above leave nothing.
    if (out.isEmpty())
        out = QStringLiteral("report");
    return out + QStringLiteral(".pdf");
}

QString FilePreviewPdfWriter::temporaryFolder()
{
    // Created on the first call and shared by all later ones, so previews with the same cleaned
    // name replace each other. If it cannot be created, files go to the system's temporary folder,
    // which this object does not remove.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tameio-preview-XXXXXX"));
    return dir.isValid() ? dir.path() : QDir::tempPath();
}

// The cell has no parent when it is one of the generic ones, and the caller owns it; loadedCell
// puts it in a unique_ptr. The four header and footer placements share one class name and are told
// apart only later, by the hook that is called.
FilePreviewCollectionViewCell* FilePreviewPdfWriter::makeCellForPlacement(Placement placement, const QString& xibName)
{
    QString suffix;
    switch (placement) {
    case Placement::Report:
        suffix = QStringLiteral("ReportCollectionViewCell");
        break;
    case Placement::Row:
        suffix = QStringLiteral("CollectionViewCell");
        break;
    default:
        suffix = QStringLiteral("CollectionViewHeaderFooterView");
        break;
    }
    // Without a prefix the registry is not asked, so a class registered under the bare suffix is
    // not picked up.
    if (!xibName.isEmpty()) {
        if (auto* cell = FilePreviewCellRegistry::makeCell(xibName + suffix))
            return cell;
    }
    // Headers and footers need this subclass, because loadedCell calls the placement hooks only on
    // it.
    if (isHeaderFooter(placement))
        return new FilePreviewCollectionViewHeaderFooterReusableView();
    return new FilePreviewCollectionViewCell();
}

namespace {

// Builds a cell ready to be measured. Loading comes before the placement hook, so the hook can
// restyle filled labels, and the width is fixed last because elementHeight reads it.
std::unique_ptr<FilePreviewCollectionViewCell> loadedCell(const FilePreviewPdfWriter::Element& element,
                                                          const QString& xibName, int width)
{
    using Placement = FilePreviewPdfWriter::Placement;
    std::unique_ptr<FilePreviewCollectionViewCell> cell(
        FilePreviewPdfWriter::makeCellForPlacement(element.placement, xibName));
    // Paper is white and ink black, whatever the screen's theme.
    QPalette paper = cell->palette();
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::Base, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    paper.setColor(QPalette::Text, Qt::black);
    cell->setPalette(paper);
    // Lets paintPlacedElements call show() on the cell without a window appearing.
    cell->setAttribute(Qt::WA_DontShowOnScreen);
    cell->xlnDidConstruct();
    cell->loadWithFilePreviewObject(element.object);
    // A registered class that does not derive from this view is still loaded and printed, but gets
    // no placement hook.
    if (auto* view = qobject_cast<FilePreviewCollectionViewHeaderFooterReusableView*>(cell.get())) {
        switch (element.placement) {
        case Placement::CollectionHeader:
            view->loadAsCollectionHeader();
            break;
        case Placement::CollectionFooter:
            view->loadAsCollectionFooter();
            break;
        case Placement::SectionHeader:
            view->loadAsHeader();
            break;
        case Placement::SectionFooter:
            view->loadAsFooter();
            break;
        default:
            break;
        }
    }
    cell->setFixedWidth(width);
    return cell;
}

// A height set on the object wins, rounded to whole pixels (44.5 gives 45); otherwise the cell is
// measured at the width loadedCell fixed.
int elementHeight(FilePreviewCollectionViewCell* cell, const FilePreviewObject& object)
{
    if (object.height() > 0)
        return qRound(object.height());
    if (cell->layout())
        cell->layout()->activate();
    // heightForWidth is not positive when the layout's height does not depend on its width, and
    // then the size hint decides. The minimum of 1 keeps y moving forward.
    return qMax(1, cell->heightForWidth(cell->width()) > 0 ? cell->heightForWidth(cell->width())
                                                              : cell->sizeHint().height());
}

Error previewNotWritten()
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageFilePreviewNotWritten"));
}

// Where a page's elements go: between the margins, below the title on the first page, above the number.
struct PreviewPageArea {
    int contentWidth = 0;
    int top = 0;
    int bottom = 0;
};

// Which page and where each element goes, with the cell loaded for each (in the same order). A section
// header is kept with its first row.
QList<PlacedElement> placeOnPages(const QList<FilePreviewPdfWriter::Element>& elements, const QString& xibName,
                                  const PreviewPageArea& area,
                                  std::vector<std::unique_ptr<FilePreviewCollectionViewCell>>& cells)
{
    using Placement = FilePreviewPdfWriter::Placement;
    const int top = area.top;
    const int bottom = area.bottom;
    QList<PlacedElement> placed;
    int pageIndex = 0;
    // The first page starts lower to leave room for the title: 40 + 56 = 96.
    int y = top + TitleHeight;
    for (int i = 0; i < elements.size(); ++i) {
        cells.push_back(loadedCell(elements.at(i), xibName, area.contentWidth));
        // Elements are not split across pages, so a height beyond the full content area is cut to
        // that area.
        const int h = qMin(elementHeight(cells.back().get(), *elements.at(i).object), bottom - top);
        int needed = h;
        // Only a row with a set height counts here, as the next cell has not been built or
        // measured yet. With bottom at 1036 and y at 980, a header of 30 before a row of 40 needs
        // 70, reaches 1050 and moves to the next page together with its row.
        if (elements.at(i).placement == Placement::SectionHeader && i + 1 < elements.size()
            && elements.at(i + 1).placement == Placement::Row && elements.at(i + 1).object->height() > 0)
            needed += qRound(elements.at(i + 1).object->height());
        const int pageTop = pageIndex == 0 ? top + TitleHeight : top;
        // The second condition keeps an element on a page that holds nothing yet; breaking there
        // would leave an empty page behind.
        if (y + needed > bottom && y > pageTop) {
            ++pageIndex;
            y = top;
        }
        placed.append({elements.at(i), pageIndex, y, h});
        y += h;
    }
    return placed;
}

// Paints the placed elements' cells page by page, each page with its number and the first with the title.
void paintPlacedElements(QPainter& painter, QPdfWriter& writer, const QList<PlacedElement>& placed,
                         const std::vector<std::unique_ptr<FilePreviewCollectionViewCell>>& cells,
                         const PreviewPageArea& area, const QString& reportTitle)
{
    // Page indexes never decrease along the list, so the last element has the highest. An empty
    // report still gets one page.
    const int pageCount = placed.isEmpty() ? 1 : placed.last().page + 1;
    QFont titleFont = painter.font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    QFont smallFont = painter.font();
    smallFont.setPointSize(8);
    int current = 0;
    auto paintPageFrame = [&](int index) {
        if (index == 0) {
            painter.setFont(titleFont);
            painter.setPen(Qt::black);
            painter.drawText(QRect(PageMargin, area.top, area.contentWidth, TitleHeight - 8),
                             Qt::AlignLeft | Qt::AlignVCenter, reportTitle);
        }
        painter.setFont(smallFont);
        painter.setPen(Qt::darkGray);
        painter.drawText(QRect(PageMargin, area.bottom, area.contentWidth, PageNumberHeight),
                         Qt::AlignRight | Qt::AlignBottom, QStringLiteral("%1 / %2").arg(index + 1).arg(pageCount));
    };
    // The painter starts on page one, so this frame needs no newPage(), and a report without
    // elements still shows its title and "1 / 1".
    paintPageFrame(0);
    for (int i = 0; i < placed.size(); ++i) {
        const PlacedElement& p = placed.at(i);
        while (current < p.page) {
            writer.newPage();
            ++current;
            paintPageFrame(current);
        }
        FilePreviewCollectionViewCell* cell = cells.at(static_cast<size_t>(i)).get();
        // The height may be less than the cell asked for, so the layout is activated again after
        // this to give the children their final geometry before rendering.
        cell->setFixedHeight(p.height);
        cell->show();
        if (cell->layout())
            cell->layout()->activate();
        // Keeps what a cell does to the painter from leaking into the next page frame or cell.
        painter.save();
        cell->render(&painter, QPoint(PageMargin, p.y), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.restore();
        cell->hide();
    }
}

} // namespace

QString FilePreviewPdfWriter::writePdf(const QVariantMap& dataDictionary, const QString& xibName,
                                       const QString& orientation, const QString& fileName,
                                       const QString& reportTitle, const QString& folder, Error* error)
{
    const QString dirPath = folder.isEmpty() ? temporaryFolder() : folder;
    if (!QDir().mkpath(dirPath)) {
        setError(error, previewNotWritten().withDetail(dirPath));
        return {};
    }
    const QString path = QDir(dirPath).filePath(cleanedFileName(fileName));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed run
    // leaves an older file of that name untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, previewNotWritten().withDetail(file.errorString()));
        return {};
    }

    QPdfWriter writer(&file);
    writer.setResolution(Resolution);
    writer.setTitle(reportTitle);
    writer.setCreator(QStringLiteral("Tameio"));
    // Case is ignored, and any other value, an empty one included, means portrait.
    const bool landscape = orientation.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
    // Set before the painter begins, since the page area is read from its viewport. The margins
    // are zero because PageMargin is applied by hand in the coordinates.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));

    QPainter painter;
    if (!painter.begin(&writer)) {
        file.cancelWriting();
        setError(error, previewNotWritten());
        return {};
    }
    const QRect page = painter.viewport();
    // With a viewport 1100 high, content runs from 40 to 1100 - 40 - 24 = 1036, and the page
    // number takes the 24 below.
    const PreviewPageArea area{page.width() - 2 * PageMargin, PageMargin,
                               page.height() - PageMargin - PageNumberHeight};
    std::vector<std::unique_ptr<FilePreviewCollectionViewCell>> cells;
    const QList<PlacedElement> placed = placeOnPages(orderedElements(dataDictionary), xibName, area, cells);
    paintPlacedElements(painter, writer, placed, cells, area, reportTitle);
    // Ending the painter completes the PDF in the file, so it has to come before the commit.
    painter.end();
    cells.clear();

    if (!file.commit()) {
        setError(error, previewNotWritten().withDetail(file.errorString()));
        return {};
    }
    return path;
}
