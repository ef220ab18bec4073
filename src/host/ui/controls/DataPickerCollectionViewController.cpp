#include "ui/controls/DataPickerCollectionViewController.h"

#include "ui/XLNNavigationBar.h"
#include "ui/XLNRetire.h"
#include "ui/controls/DataPickerCollectionViewCell.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int kNarrowestStripTile = 2 * XLNMinimumTouchSize;
constexpr qreal kNarrowCaptionScale = 0.6;
} // namespace

DataPickerCollectionViewController::DataPickerCollectionViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_scrollArea(new QScrollArea(view()))
    , m_content(new QWidget())
    , m_grid(new QGridLayout(m_content))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(m_content);
    m_grid->setContentsMargins(m_spacing, m_spacing, m_spacing, m_spacing);
    m_grid->setSpacing(m_spacing);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scrollArea->viewport()->installEventFilter(this);
    XLNTouch::enableTouchScrolling(m_scrollArea);
}

void DataPickerCollectionViewController::applyDataPickerArray(const ModelDataPickerObjectList& entries)
{
    m_entries.clear();
    for (const auto& entry : entries) {
        if (entry)
            m_entries.append(entry);
    }
    refreshView();
}

void DataPickerCollectionViewController::refreshView()
{
    // The tile that was tapped may be among them, still inside its own mouse handler.
    XLNRetire::widgets(m_cells);
    m_cells.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        auto* cell = newFromXib<DataPickerCollectionViewCell>();
        cell->setParent(m_content);
        cell->setFixedSize(m_itemSize);
        cell->setIndexPath({0, i});
        cell->setDataPickerObject(m_entries.at(i));
        cell->updateUI();
        connect(cell, &XLNCollectionViewCell::tapped, this,
                [this](XLNCollectionViewCell* tapped) { didSelectItemAtIndex(tapped->indexPath().row); });
        m_cells.append(cell);
    }
    m_placedColumns = -1;
    m_placedViewport = QSize();
    placeTiles();
}

void DataPickerCollectionViewController::setHideNavBar(bool hide)
{
    if (navigationBar())
        navigationBar()->setHidden(hide);
}

void DataPickerCollectionViewController::applyScrollDirection(int direction)
{
    m_direction = direction == Horizontal ? Horizontal : Vertical;
    // A strip of tiles (a bar along the bottom of a screen) is dragged sideways with no bar at all: a bar
    // would take room from the tiles' bottom edge, and the tile cut at the end shows there is more.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(m_direction == Vertical ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
    // The strip lies on its bar's own background.
    const bool strip = m_direction == Horizontal;
    m_scrollArea->viewport()->setAutoFillBackground(!strip);
    m_content->setAutoFillBackground(!strip);
    applySkin();
    m_placedColumns = -1;
    placeTiles();
}

void DataPickerCollectionViewController::applySkin()
{
    XLNViewController::applySkin();
    // A strip shows the background of the bar it lies in.
    if (m_direction == Horizontal)
        setAutoFillBackground(false);
}

void DataPickerCollectionViewController::applyTotalRows(int rows)
{
    m_totalRows = qMax(1, rows);
    m_placedColumns = -1;
    placeTiles();
}

void DataPickerCollectionViewController::applyItemSize(const QSize& size)
{
    m_itemSize = size.expandedTo(QSize(XLNMinimumTouchSize, XLNMinimumTouchSize));
    refreshView();
}

void DataPickerCollectionViewController::applyFillsWidth(bool fills)
{
    m_fillsWidth = fills;
    m_placedColumns = -1;
    placeTiles();
}

int DataPickerCollectionViewController::columnCount() const
{
    const int n = static_cast<int>(m_cells.size());
    if (m_direction == Horizontal)
        return qMax(1, (n + m_totalRows - 1) / m_totalRows);
    const int width = m_scrollArea->viewport()->width() - 2 * m_spacing;
    const int fit = qMax(1, (width + m_spacing) / (m_itemSize.width() + m_spacing));
    if (!m_fillsWidth || n == 0)
        return fit;
    // At most four across (a wide screen gets larger tiles, not a longer row); as few rows as that allows,
    // then as few columns as those rows need: 7 tiles are 4 + 3, not 5 + 2.
    const int across = qMin(fit, 4);
    const int rows = (n + across - 1) / across;
    return (n + rows - 1) / rows;
}

int DataPickerCollectionViewController::rowCount() const
{
    const int n = static_cast<int>(m_cells.size());
    if (n == 0)
        return 0;
    if (m_direction == Horizontal)
        return qMin(m_totalRows, n);
    const int columns = columnCount();
    return (n + columns - 1) / columns;
}

int DataPickerCollectionViewController::totalHeight() const
{
    const int rows = m_direction == Horizontal ? m_totalRows : rowCount();
    if (rows == 0)
        return 0;
    const int tileHeight = m_cells.isEmpty() ? m_itemSize.height() : m_cells.first()->height();
    return rows * qMax(tileHeight, m_itemSize.height()) + (rows - 1) * m_spacing + 2 * m_spacing;
}

void DataPickerCollectionViewController::placeTiles()
{
    const int columns = columnCount();
    const QSize viewport = m_scrollArea->viewport()->size();
    if (m_fillsWidth && m_direction == Vertical && columns > 0 && viewport != m_placedViewport) {
        m_placedViewport = viewport;
        const int width = viewport.width();
        const int tileWidth = qMax(m_itemSize.width(), (width - 2 * m_spacing - (columns - 1) * m_spacing) / columns);
        // The rows share the height too when they all fit (no empty half screen under the tiles), but a
        // tile is never taller than it is wide.
        const int rows = rowCount();
        const int shareOfHeight = rows > 0 ? (viewport.height() - 2 * m_spacing - (rows - 1) * m_spacing) / rows : 0;
        const int tileHeight = qMax(m_itemSize.height(), qMin(tileWidth, qMax(shareOfHeight, qMin(tileWidth * 3 / 4, 240))));
        for (DataPickerCollectionViewCell* cell : std::as_const(m_cells))
            cell->setFixedSize(tileWidth, tileHeight);
    }
    if (m_fillsWidth && m_direction == Horizontal && columns > 0 && viewport != m_placedViewport
        && viewport.width() > 0) {
        // A strip whose tiles do not all fit at their size narrows them, so none waits past the edge for a
        // drag; never below what a caption and a finger need (then the strip still scrolls).
        m_placedViewport = viewport;
        const int share = (viewport.width() - 2 * m_spacing - (columns - 1) * m_spacing) / columns;
        const int tileWidth = qBound(qMin(kNarrowestStripTile, m_itemSize.width()), share, m_itemSize.width());
        // A narrowed tile keeps its caption on one line, in a smaller font where it must.
        const bool narrowed = tileWidth < m_itemSize.width();
        for (DataPickerCollectionViewCell* cell : std::as_const(m_cells)) {
            cell->setFixedSize(tileWidth, m_itemSize.height());
            XLNLabel* caption = cell->titleLabel();
            caption->setMinimumScaleFactor(kNarrowCaptionScale);
            caption->setAdjustsFontSizeToFitWidth(narrowed);
            if (!narrowed)
                caption->setWordWrap(true);
        }
    }
    if (columns == m_placedColumns)
        return;
    m_placedColumns = columns;
    for (DataPickerCollectionViewCell* cell : std::as_const(m_cells))
        m_grid->removeWidget(cell);
    for (int i = 0; i < m_cells.size(); ++i) {
        // Horizontal bars fill a column before the next one, as a flowing bar does.
        const int row = m_direction == Horizontal ? i % m_totalRows : i / columns;
        const int column = m_direction == Horizontal ? i / m_totalRows : i % columns;
        m_grid->addWidget(m_cells.at(i), row, column);
    }
}

bool DataPickerCollectionViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The columns follow the visible width of the scroll area, known once it is laid out.
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        placeTiles();
    return XLNViewController::eventFilter(watched, event);
}

DataPickerCollectionViewCell* DataPickerCollectionViewController::cellForItemAtIndex(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells.at(index) : nullptr;
}

void DataPickerCollectionViewController::didSelectItemAtIndex(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    const auto entry = m_entries.at(index);
    if (auto* d = m_delegate.get()) {
        if (entry->isProtectedEntry())
            d->modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(this, entry);
        else
            d->modelDataPickerObjectSenderDidSelectModelDataPickerObject(this, entry);
    }
}
