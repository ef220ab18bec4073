#include "ui/controls/DataPickerCollectionViewController.h"

#include "ui/XLNNavigationBar.h"
#include "ui/XLNRetire.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "core/Theme.h"
#include "ui/XLNTouch.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int kNarrowestStripTile = 2 * XLNMinimumTouchSize;
constexpr int kCompactStripTileHeight = 56;

// The fonts a strip tile's caption may take, largest first; the last is the smallest a caption may be.
const QStringList& stripCaptionFonts()
{
    static const QStringList fonts{QStringLiteral("fontButton"), QStringLiteral("fontBodyBold"),
                                   QStringLiteral("fontSectionHeader")};
    return fonts;
}

// The width `text` needs on at most `lines` lines broken between words.
int captionNeeds(const QFont& font, const QString& text, int lines)
{
    const QFontMetrics fm(font);
    int widest = 0;
    for (const QString& line : XLNTouch::inLines(text, font, lines).split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest + 2;
}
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
    if (m_direction == Horizontal) {
        const int rows = m_fillsWidth ? m_stripRows : m_totalRows;
        return qMax(1, (n + rows - 1) / rows);
    }
    const int width = m_scrollArea->viewport()->width() - 2 * m_spacing;
    const int fit = qMax(1, (width + m_spacing) / (m_itemSize.width() + m_spacing));
    if (!m_fillsWidth || n == 0)
        return fit;
    // At most four across (a wide screen gets larger tiles, not a longer row); as few rows as that allows,
    // then as few columns as those rows need: 7 tiles are 4 + 3, not 5 + 2.
    const int across = qMin(fit, 4);
    const int rows = (n + across - 1) / across;
    int columns = (n + rows - 1) / rows;
    // When every row fits the height, the arrangement whose tiles are largest (a tile never taller than
    // wide): four tiles on a landscape screen are two rows of two filling it, not one row over its top
    // half with the rest empty.
    const int height = m_scrollArea->viewport()->height() - 2 * m_spacing;
    const auto tileArea = [&](int c) -> qint64 {
        const int r = (n + c - 1) / c;
        const int w = (width - (c - 1) * m_spacing) / c;
        const int h = qMin(w, (height - (r - 1) * m_spacing) / r);
        if (w < m_itemSize.width() || h < m_itemSize.height())
            return -1;
        return qint64(w) * h;
    };
    qint64 best = tileArea(columns);
    for (int c = 1; c <= across && best >= 0; ++c) {
        const int r = (n + c - 1) / c;
        if ((n + r - 1) / r != c)
            continue; // as few columns as its rows need
        const qint64 area = tileArea(c);
        if (area > best) {
            best = area;
            columns = c;
        }
    }
    return columns;
}

int DataPickerCollectionViewController::rowCount() const
{
    const int n = static_cast<int>(m_cells.size());
    if (n == 0)
        return 0;
    if (m_direction == Horizontal)
        return qMin(m_fillsWidth ? m_stripRows : m_totalRows, n);
    const int columns = columnCount();
    return (n + columns - 1) / columns;
}

int DataPickerCollectionViewController::totalHeight() const
{
    const int rows = m_direction == Horizontal ? (m_fillsWidth ? m_stripRows : m_totalRows) : rowCount();
    if (rows == 0)
        return 0;
    const int tileHeight = m_cells.isEmpty() ? m_itemSize.height() : m_cells.first()->height();
    const bool compact = !m_cells.isEmpty() && m_cells.first()->isCompact();
    return rows * (compact ? tileHeight : qMax(tileHeight, m_itemSize.height())) + (rows - 1) * m_spacing
        + 2 * m_spacing;
}

int DataPickerCollectionViewController::totalHeightForWidth(int width) const
{
    const int n = static_cast<int>(m_cells.size());
    if (m_direction != Vertical || m_fillsWidth || n == 0)
        return totalHeight();
    const int fit = qMax(1, (width - 2 * m_spacing + m_spacing) / (m_itemSize.width() + m_spacing));
    const int rows = (n + fit - 1) / fit;
    return rows * m_itemSize.height() + (rows - 1) * m_spacing + 2 * m_spacing;
}

void DataPickerCollectionViewController::placeTiles()
{
    const QSize viewport = m_scrollArea->viewport()->size();
    // A strip chooses its rows from the width it has before its tiles are put in columns.
    if (m_fillsWidth && m_direction == Horizontal && !m_cells.isEmpty() && viewport != m_placedViewport
        && viewport.width() > 0) {
        m_placedViewport = viewport;
        placeStripTiles(viewport);
    }
    const int columns = columnCount();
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
    if (columns == m_placedColumns)
        return;
    m_placedColumns = columns;
    for (DataPickerCollectionViewCell* cell : std::as_const(m_cells))
        m_grid->removeWidget(cell);
    for (int i = 0; i < m_cells.size(); ++i) {
        // Horizontal bars fill a column before the next one, as a flowing bar does; a strip of two rows
        // reads as lines, the first row first.
        const bool strip = m_direction == Horizontal && m_fillsWidth;
        const int row = strip ? i / columns : m_direction == Horizontal ? i % m_totalRows : i / columns;
        const int column = strip ? i % columns : m_direction == Horizontal ? i / m_totalRows : i % columns;
        m_grid->addWidget(m_cells.at(i), row, column);
    }
}

void DataPickerCollectionViewController::placeStripTiles(const QSize& viewport)
{
    // Every tile in reach without a drag, its caption whole and no smaller than a caption may be: one row
    // of tiles with their icons, narrowed and in a smaller font as far as that allows, else one row of
    // captions alone on up to two lines, else two such rows. Only when even that cannot hold them do the
    // tiles keep the width their captions need and the strip scrolls.
    const int n = static_cast<int>(m_cells.size());
    QStringList captions;
    for (const auto& entry : std::as_const(m_entries))
        captions << entry->displayText();
    const auto tileWidthFor = [&](int rows) {
        const int columns = (n + rows - 1) / rows;
        const int share = (viewport.width() - 2 * m_spacing - (columns - 1) * m_spacing) / columns;
        return qMin(share, m_itemSize.width());
    };
    const auto fontFitting = [&](int width, bool compact) -> QString {
        const int room = DataPickerCollectionViewCell::captionWidthInTile(width, compact);
        for (const QString& role : stripCaptionFonts()) {
            const QFont f = Theme::font(role);
            if (std::all_of(captions.cbegin(), captions.cend(),
                            [&](const QString& c) { return captionNeeds(f, c, compact ? 2 : 1) <= room; }))
                return role;
        }
        return {};
    };
    // One row with icons, one row of captions alone (two lines each), two rows of those.
    const struct {
        int rows;
        bool compact;
    } layouts[] = {{1, false}, {1, true}, {2, true}};
    int rows = 1;
    bool compact = false;
    int tileWidth = 0;
    QString font;
    for (const auto& layout : layouts) {
        if (layout.rows > n)
            break;
        rows = layout.rows;
        compact = layout.compact;
        tileWidth = tileWidthFor(rows);
        font = tileWidth >= kNarrowestStripTile ? fontFitting(tileWidth, compact) : QString();
        if (!font.isEmpty())
            break;
    }
    if (font.isEmpty()) {
        // Too many for the width: each as wide as the longest caption needs, the strip dragged.
        font = stripCaptionFonts().last();
        tileWidth = kNarrowestStripTile;
        for (const QString& c : std::as_const(captions))
            tileWidth = qMax(tileWidth, captionNeeds(Theme::font(font), c, compact ? 2 : 1)
                                            - DataPickerCollectionViewCell::captionWidthInTile(0, compact));
    }
    // A compact tile holds two lines of its caption.
    const int twoLines = 2 * QFontMetrics(Theme::font(font)).lineSpacing()
        - DataPickerCollectionViewCell::captionWidthInTile(0, true) + 2;
    const int tileHeight = rows > 1 ? qMax(kCompactStripTileHeight, twoLines) : qMax(m_itemSize.height(), twoLines);
    m_stripRows = rows;
    for (DataPickerCollectionViewCell* cell : std::as_const(m_cells)) {
        cell->setCompact(compact);
        cell->setFixedSize(tileWidth, tileHeight);
        XLNLabel* caption = cell->titleLabel();
        caption->setAdjustsFontSizeToFitWidth(false);
        caption->setWordWrap(true);
        caption->applyThemeFontName(font);
    }
    m_placedColumns = -1;
    // The strip is as tall as its rows: the bar it lies in grows with it.
    view()->setMinimumHeight(totalHeight());
}

void DataPickerCollectionViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The captions' lengths changed: a strip chooses its rows and font again.
    if (m_fillsWidth && m_direction == Horizontal) {
        m_placedViewport = QSize();
        placeTiles();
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
