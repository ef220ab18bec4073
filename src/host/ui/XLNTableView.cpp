/*
 * Shows sections of rows in a scroll area and places the cells by hand instead of through a
 * layout. reloadData asks the data source for the sections and rows; layoutRows then measures,
 * computes the tops and places what lies near the view, and scrolling, resizing and the content's
 * layout requests all lead back to it. m_topsDirty says that the stored tops no longer fit the
 * heights, so code that changes a height or a row must set it. With m_reuse a row is at first only
 * a height and a selection flag, and borrows a pooled cell while near the view; otherwise its cell
 * is made at once.
 */
#include "ui/XLNTableView.h"
#include "ui/XLNRetire.h"

#include "core/Language.h"
#include "core/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

XLNTableView::XLNTableView(QWidget* parent)
    : QScrollArea(parent)
{
    // The rows are placed by the list itself, the content sized to hold them.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    XLNTouch::enableTouchScrolling(this);
    // Only cells near the view are placed, so a scroll has to bring in the rows that come near and
    // hide those that left.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutRows(); });
    reloadData();
}

// An unknown section counts as having no rows, so a caller that checks its row against this number
// has checked the section too.
int XLNTableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? static_cast<int>(m_sections[section].rows.size()) : 0;
}

// Null means either that there is no such row or that the row has no cell just now, which is usual
// with m_reuse. Callers that must tell the two apart check the row number themselves.
XLNTableViewCell* XLNTableView::cellForRowAtIndexPath(const XLNIndexPath& indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return nullptr;
    return m_sections[indexPath.section].rows[indexPath.row].cell.data();
}

// Every cell that exists, in row order, whether or not it is scrolled into view; cellsInView is
// the narrower answer.
QList<XLNTableViewCell*> XLNTableView::visibleCells() const
{
    QList<XLNTableViewCell*> out;
    for (const Section& section : m_sections) {
        for (const Row& row : section.rows) {
            if (row.cell)
                out.append(row.cell);
        }
    }
    return out;
}

// The cells of the last placing, which also takes in a margin of half a view above and below and
// the row that holds the focus.
QList<XLNTableViewCell*> XLNTableView::cellsInView() const
{
    QList<XLNTableViewCell*> out;
    for (const auto& cell : m_placed) {
        if (cell)
            out.append(cell);
    }
    return out;
}

int XLNTableView::measuredHeight(QWidget* widget) const
{
    // As a vertical box layout with room to spare gives it: the hint (for the width when the height follows
    // the width), never below its minimum nor above its maximum.
    widget->ensurePolished();
    // The content's width counts, not the viewport's, so the content must have its new width
    // before anything is measured for it.
    const int width = m_content ? m_content->width() : viewport()->width();
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (height < 0)
        height = std::max(widget->sizeHint().height(), widget->minimumSizeHint().height());
    if (widget->sizePolicy().verticalPolicy() == QSizePolicy::Ignored)
        height = 0;
    // The minimum is applied last: a hint of 30 with a minimum of 44 gives 44, and an ignored
    // vertical policy comes out as the bare minimum.
    return std::max(widget->minimumHeight(), std::min(std::max(height, 0), widget->maximumHeight()));
}

void XLNTableView::reloadData()
{
    // Read before the rows are cleared. The selection is carried over by position: if row 3 was
    // selected, row 3 is selected again, whatever the data source now puts there.
    const QList<XLNIndexPath> selected = indexPathsForSelectedRows();
    // A fresh content widget: the old cells go with the old one (the pooled ones move over).
    auto* content = new QWidget;
    // Layout requests and paint events of the content reach this list through the filter; without
    // it no separators are drawn and a cell's new height goes unnoticed.
    content->installEventFilter(this);
    content->resize(viewport()->width(), viewport()->height());
    // Cells worth keeping must leave the old content before it is retired, or they would be
    // destroyed with it as its children.
    if (m_reuse) {
        for (Section& section : m_sections) {
            for (Row& row : section.rows) {
                if (row.cell)
                    recycleCell(row);
            }
        }
        for (auto& cells : m_pool) {
            cells.removeAll(nullptr);
            for (const auto& cell : std::as_const(cells))
                cell->setParent(content);
        }
    }
    // Set before any row is made: makeRow parents its cells to m_content and measuredHeight reads
    // its width.
    m_content = content;
    m_sections.clear();
    m_placed.clear();
    m_attached.clear();
    m_selectedCells.clear();
    m_emptyLabel = nullptr;

    const int sections = m_dataSource ? m_dataSource->numberOfSectionsInTableView(this) : 0;
    for (int s = 0; s < sections; ++s) {
        Section section;
        // A header widget from the data source wins over a title; with neither, the section has no
        // header and its rows start at its top.
        if (QWidget* header = m_dataSource->tableViewViewForHeaderInSection(this, s)) {
            header->setParent(content);
            section.header = header;
        } else {
            const QString title = m_dataSource->tableViewTitleForHeaderInSection(this, s);
            if (!title.isEmpty()) {
                auto* label = new XLNLabel(title, content);
                label->setContentsMargins(16, 12, 16, 6);
                label->applyThemeFontName(QStringLiteral("fontSectionHeader"));
                label->applyThemeTextColorName(QStringLiteral("sectionHeaderTextColor"));
                section.header = label;
            }
        }
        if (section.header)
            section.headerHeight = measuredHeight(section.header);
        m_sections.append(section);
        const int n = m_dataSource->tableViewNumberOfRowsInSection(this, s);
        // This refers into m_sections, so the data source must not reload the list or change its
        // sections while it answers the calls in this loop.
        QList<Row>& rows = m_sections.last().rows;
        rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            // No cell is made here, so a long list costs one height and one flag per row until the
            // row comes near the view.
            if (m_reuse) {
                Row row;
                row.height = estimatedHeight({s, r});
                row.selected = selected.contains(XLNIndexPath{s, r});
                rows.append(row);
            } else {
                rows.append(makeRow({s, r}, selected.contains(XLNIndexPath{s, r})));
            }
        }
    }
    // Before computeTops, since the empty text takes its height at the top of the content.
    updateEmptyText();
    m_topsDirty = true;
    // The heights were just taken at this width, so layoutRows measures the rows for their width
    // again only if the viewport's differs from it.
    m_measuredWidth = content->width();
    m_contentHeight = computeTops();
    XLNRetire::replaceScrollContent(this, content); // the previous content and its cells go after the event
    layoutRows();
}

// Asks the data source for the cell and makes it ready but hidden. A null answer gives a row
// without a cell; callers that store it keep the row's place, so the numbers of the rows after it
// still match the data source.
XLNTableView::Row XLNTableView::makeRow(const XLNIndexPath& indexPath, bool selected)
{
    Row row;
    XLNTableViewCell* cell = m_dataSource ? m_dataSource->tableViewCellForRowAtIndexPath(this, indexPath) : nullptr;
    if (!cell)
        return row;
    cell->xlnDidConstruct();
    // Hidden until the list places it in view (a child of a shown content would show by itself).
    cell->hide();
    cell->setParent(m_content);
    cell->setIndexPath(indexPath);
    // A list without selection leaves the cell's own mark alone.
    if (m_selectable)
        cell->setSelected(selected);
    // Connected after the selection is restored, so that restoring it does not come back through
    // cellSelectedChanged; a selected cell is therefore entered in m_selectedCells by hand below.
    connect(cell, &XLNTableViewCell::tapped, this, &XLNTableView::cellTapped);
    connect(cell, &XLNTableViewCell::selectedChanged, this, &XLNTableView::cellSelectedChanged);
    if (cell->isSelected())
        m_selectedCells.append(cell);
    row.cell = cell;
    row.height = measuredHeight(cell);
    row.selected = selected;
    m_topsDirty = true;
    return row;
}

// A positive height from the data source is used as it is. Otherwise the height of the cell
// attached last stands in: after a cell of 48, unknown rows count as 48 until they are measured.
int XLNTableView::estimatedHeight(const XLNIndexPath& indexPath)
{
    const int h = m_dataSource ? m_dataSource->tableViewHeightForRowAtIndexPath(this, indexPath) : -1;
    return h > 0 ? h : m_lastMeasuredHeight;
}

// Null tells the data source to create a new cell. A cell from the pool was only hidden,
// disconnected and deselected, so it may still show its former row and has to be filled in afresh.
XLNTableViewCell* XLNTableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    auto found = m_pool.find(identifier);
    if (found == m_pool.end())
        return nullptr;
    while (!found->isEmpty()) {
        XLNTableViewCell* cell = found->takeLast();
        if (cell)
            return cell;
    }
    return nullptr;
}

// Gives a row of a reusing list its cell. The guessed height gives way to the measured one, and
// makeRow has marked the tops stale, so the caller must compute them again. Without a cell the row
// stays as it was and is asked for again at a later layout.
void XLNTableView::attachCell(int section, int r)
{
    Row& row = m_sections[section].rows[r];
    const Row made = makeRow({section, r}, row.selected);
    if (!made.cell)
        return;
    row.cell = made.cell;
    row.height = made.height;
    m_lastMeasuredHeight = made.height > 0 ? made.height : m_lastMeasuredHeight;
    m_attached.append(made.cell);
}

// Takes the cell from its row but leaves the row in the list. Its height stays as the estimate,
// and its selection is saved for the next makeRow.
void XLNTableView::recycleCell(Row& row)
{
    XLNTableViewCell* cell = row.cell;
    row.cell = nullptr;
    if (!cell)
        return;
    // Saved before the cell is deselected for the pool further down, or scrolling a row out of
    // view would lose its selection.
    row.selected = cell->isSelected();
    m_placed.removeAll(cell);
    m_attached.removeAll(cell);
    m_selectedCells.removeAll(cell);
    // A cell from the pool is connected again by makeRow; with the old connections left, one tap
    // would be handled twice.
    disconnect(cell, &XLNTableViewCell::tapped, this, &XLNTableView::cellTapped);
    disconnect(cell, &XLNTableViewCell::selectedChanged, this, &XLNTableView::cellSelectedChanged);
    cell->hide();
    // Without an identifier dequeueReusableCellWithIdentifier could not find the cell again, so it
    // is not pooled.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater(); // later: the cell may be the one whose tap led here
        return;
    }
    cell->setSelected(false);
    m_pool[cell->reuseIdentifier()].append(cell);
}

// Used by lists that do not reuse cells. The row entry itself is not touched: the caller must
// replace it or take it out.
void XLNTableView::removeCell(XLNTableViewCell* cell)
{
    if (!cell)
        return;
    m_placed.removeAll(cell);
    m_selectedCells.removeAll(cell);
    disconnect(cell, &XLNTableViewCell::selectedChanged, this, &XLNTableView::cellSelectedChanged);
    // Later, not now: the cell may be the one whose tap led here.
    cell->hide();
    cell->deleteLater();
    m_topsDirty = true;
}

// Cells carry their own index path, and taps and selection changes find their row by it. After
// rows are inserted or deleted, every cell behind them would otherwise act for the wrong row.
void XLNTableView::renumberSection(int section)
{
    QList<Row>& rows = m_sections[section].rows;
    for (int r = 0; r < rows.size(); ++r) {
        if (rows[r].cell)
            rows[r].cell->setIndexPath({section, r});
    }
}

// Counts with the same test by which computeTops gives a row space, so the empty text appears when
// no row would take any, even if the sections hold entries.
int XLNTableView::rowTotal() const
{
    int total = 0;
    for (const Section& section : m_sections) {
        for (const Row& row : section.rows)
            total += hasRow(row) ? 1 : 0;
    }
    return total;
}

// Brings the empty text in line with the rows but does not place it. It only marks the tops stale,
// so callers run it before the layout.
void XLNTableView::updateEmptyText()
{
    const bool wanted = !m_emptyKey.isEmpty() && rowTotal() == 0;
    if (!wanted) {
        if (m_emptyLabel) {
            m_emptyLabel->hide();
            m_emptyLabel->deleteLater();
            m_emptyLabel = nullptr;
            m_topsDirty = true;
        }
        return;
    }
    if (m_emptyLabel || !m_content)
        return;
    auto* empty = new XLNLabel(m_emptyKey, m_content);
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(16, 32, 16, 32);
    empty->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    m_emptyLabel = empty;
    m_topsDirty = true;
}

void XLNTableView::reloadRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths)
{
    for (const XLNIndexPath& ip : indexPaths) {
        if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
            continue;
        Row& row = m_sections[ip.section].rows[ip.row];
        // The row keeps its old height and its selection until a new cell is attached, so the rows
        // below it do not jump in between.
        if (m_reuse) { // asked again when the list places it
            recycleCell(row);
            m_topsDirty = true;
            continue;
        }
        XLNTableViewCell* old = row.cell;
        // Read before the old cell is removed and handed to the new one, so that a reload does not
        // deselect the row.
        const bool selected = old && old->isSelected();
        removeCell(old);
        row = makeRow(ip, selected);
    }
    updateEmptyText();
    layoutRows();
}

// The index paths name places in the finished list, and the data source must already hold the new
// rows, because makeRow asks for them right here.
void XLNTableView::insertRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths)
{
    QList<XLNIndexPath> sorted = indexPaths;
    std::sort(sorted.begin(), sorted.end(), [](const XLNIndexPath& a, const XLNIndexPath& b) {
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    });
    // Each place as the list will be when the rows before it are in.
    QHash<int, int> counts;
    // All places are checked before any row goes in, so a full reload never starts from a
    // half-changed list. With 3 rows, inserting at 3 and 4 passes, as the count has grown to 4 by
    // then; inserting at 4 alone reloads.
    for (const XLNIndexPath& ip : sorted) {
        if (ip.section < 0 || ip.section >= numberOfSections())
            return reloadData(); // a place the list does not have: the data source knows better
        const int count = counts.value(ip.section, numberOfRowsInSection(ip.section));
        if (ip.row < 0 || ip.row > count)
            return reloadData();
        counts.insert(ip.section, count + 1);
    }
    QList<int> touched;
    // In ascending order each insert lands on its final number, since later ones only push rows
    // behind it.
    for (const XLNIndexPath& ip : sorted) {
        if (m_reuse) {
            Row row;
            row.height = estimatedHeight(ip);
            m_sections[ip.section].rows.insert(ip.row, row);
        } else {
            m_sections[ip.section].rows.insert(ip.row, makeRow(ip, false));
        }
        if (!touched.contains(ip.section))
            touched.append(ip.section);
    }
    for (int s : touched)
        renumberSection(s);
    m_topsDirty = true;
    updateEmptyText();
    layoutRows();
}

// The index paths name rows as they are before the deletion. Unknown ones are skipped, and the
// data source is not asked for anything unless a row comes near the view without a cell.
void XLNTableView::deleteRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths)
{
    QList<XLNIndexPath> sorted = indexPaths;
    // From the last: the rows named keep their numbers until they go.
    std::sort(sorted.begin(), sorted.end(), [](const XLNIndexPath& a, const XLNIndexPath& b) {
        return a.section != b.section ? a.section > b.section : a.row > b.row;
    });
    // A row named twice must go once: after row 2 is removed, a second removal at 2 would take the
    // former row 3.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<int> touched;
    for (const XLNIndexPath& ip : sorted) {
        if (ip.row < 0 || ip.row >= numberOfRowsInSection(ip.section))
            continue;
        if (m_reuse)
            recycleCell(m_sections[ip.section].rows[ip.row]);
        else
            removeCell(m_sections[ip.section].rows[ip.row].cell);
        m_sections[ip.section].rows.removeAt(ip.row);
        if (!touched.contains(ip.section))
            touched.append(ip.section);
    }
    for (int s : touched)
        renumberSection(s);
    m_topsDirty = true;
    updateEmptyText();
    layoutRows();
}

// Stacks the empty text, headers and rows and returns the total height. With a header of 30 and
// two rows of 44, each with a separator of 1, the tops are 30 and 75 and the result is 120. A row
// that hasRow rejects takes no space and shares its top with the next.
int XLNTableView::computeTops()
{
    int y = 0;
    if (m_emptyLabel)
        y += measuredHeight(m_emptyLabel);
    for (Section& section : m_sections) {
        section.top = y;
        y += section.headerHeight;
        for (Row& row : section.rows) {
            row.top = y;
            y += hasRow(row) ? row.height + separatorHeight(row) : 0;
        }
    }
    m_topsDirty = false;
    return y;
}

// A binary search for the first row that ends below y, so the tops must be up to date and
// ascending. If rows end at 75 and 120, y = 75 gives row 1; when all end at or above y, the answer
// is the row count.
int XLNTableView::firstRowBelow(const Section& section, int y) const
{
    const auto it = std::partition_point(section.rows.begin(), section.rows.end(), [&](const Row& row) {
        return row.top + row.height + separatorHeight(row) <= y;
    });
    return static_cast<int>(it - section.rows.begin());
}

void XLNTableView::measureForWidth(int width)
{
    if (width != m_measuredWidth) {
        // Rows whose height follows the width are all measured again; the others keep theirs.
        m_measuredWidth = width;
        // Resized first, because measuredHeight takes the width from the content.
        if (m_content->width() != width)
            m_content->resize(width, m_content->height());
        for (Section& section : m_sections) {
            for (Row& row : section.rows) {
                if (row.cell && row.cell->hasHeightForWidth())
                    row.height = measuredHeight(row.cell);
            }
        }
        m_topsDirty = true;
    }
    // Headers are measured at every layout, not just for a new width, as their own height may have
    // changed; the tops go stale only when it really did.
    for (Section& section : m_sections) {
        if (section.header) {
            const int h = measuredHeight(section.header);
            m_topsDirty = m_topsDirty || h != section.headerHeight;
            section.headerHeight = h;
        }
    }
}

XLNTableView::RowPlaces XLNTableView::measureRowsNearView(bool* moved)
{
    // The rows within half a view above and below what shows, measured again (a cell that changed
    // while out of view shows at its new height); a changed height moves the rows below it.
    RowPlaces near;
    // A changed height or a newly attached cell shifts the rows, and others may come near the
    // view, so the search starts over with fresh tops. After the third pass the tops may still be
    // stale; layoutRows computes them once more before placing.
    for (int pass = 0; pass < 3; ++pass) {
        if (m_topsDirty) {
            m_contentHeight = computeTops();
            *moved = true;
        }
        // With a view of 600 scrolled to 1000, the rows between 700 and 1900 count as near.
        const int margin = viewport()->height() / 2;
        const int top = verticalScrollBar()->value() - margin;
        const int bottom = verticalScrollBar()->value() + viewport()->height() + margin;
        near.clear();
        for (int s = 0; s < m_sections.size(); ++s) {
            Section& section = m_sections[s];
            // Sections lie in ascending order, so none after this one can reach the range either.
            if (section.top > bottom)
                break;
            for (int r = firstRowBelow(section, top); r < section.rows.size(); ++r) {
                Row& row = section.rows[r];
                if (row.top >= bottom)
                    break;
                if (!row.cell && m_reuse)
                    attachCell(s, r);
                // The data source gave no cell. Such a row must stay out of the result, because
                // placeCells uses the cell of each row it is given without a check.
                if (!row.cell)
                    continue;
                const int h = measuredHeight(row.cell);
                if (h != row.height) {
                    row.height = h;
                    m_topsDirty = true;
                }
                near.append({s, r});
            }
        }
        if (!m_topsDirty)
            break;
    }
    return near;
}

// Hiding a widget takes the focus from it, so a row being typed into stays placed even when it is
// scrolled far away, and with m_reuse its cell is not recycled.
void XLNTableView::keepFocusedRowPlaced(RowPlaces& near)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !m_content->isAncestorOf(focus))
        return;
    // Climbs from the focused widget to the direct child of the content, which is the cell if the
    // focus is inside a row.
    QWidget* w = focus;
    while (w && w->parentWidget() != m_content)
        w = w->parentWidget();
    if (auto* cell = qobject_cast<XLNTableViewCell*>(w)) {
        const XLNIndexPath ip = cell->indexPath();
        const std::pair<int, int> at{ip.section, ip.row};
        // The cell must still be the one its row holds; this also keeps the rule that each row in
        // the list to place has a cell.
        if (cellForRowAtIndexPath(ip) == cell && !near.contains(at))
            near.append(at);
    }
}

void XLNTableView::placeContent(int width)
{
    // At least as high as the viewport, so a short list still fills it. Resizing may move the
    // scroll bar or change the viewport's width, which calls layoutRows again; m_inLayout turns
    // that into another round.
    const QSize contentSize(width, std::max(m_contentHeight, viewport()->height()));
    if (m_content->size() != contentSize)
        m_content->resize(contentSize);
    if (m_emptyLabel) {
        m_emptyLabel->setGeometry(0, 0, width, measuredHeight(m_emptyLabel));
        if (m_emptyLabel->isHidden())
            m_emptyLabel->show();
    }
    for (Section& section : m_sections) {
        if (section.header) {
            const QRect rect(0, section.top, width, section.headerHeight);
            if (section.header->geometry() != rect)
                section.header->setGeometry(rect);
            if (section.header->isHidden())
                section.header->show();
        }
    }
}

// Puts the near rows' cells at their tops and hides the rest. The tops must be final by now, and
// the order of the rows does not matter.
void XLNTableView::placeCells(const RowPlaces& near, int width)
{
    QList<QPointer<XLNTableViewCell>> placed;
    placed.reserve(near.size());
    for (const auto& [s, r] : near) {
        const Row& row = m_sections[s].rows[r];
        const QRect rect(0, row.top, width, row.height);
        if (row.cell->geometry() != rect)
            row.cell->setGeometry(rect);
        placed.append(row.cell);
    }
    // The cells no longer near the view are hidden before the new ones show.
    const QSet<XLNTableViewCell*> keep(placed.cbegin(), placed.cend());
    for (const auto& cell : std::as_const(m_placed)) {
        if (cell && !keep.contains(cell))
            cell->hide();
    }
    if (m_reuse) {
        // The rows no longer near the view give their cells back.
        const QList<QPointer<XLNTableViewCell>> attached = m_attached;
        // Walks a copy, as recycleCell takes cells out of m_attached. A cell that its row no
        // longer holds is merely forgotten here.
        for (const auto& cell : attached) {
            if (!cell || keep.contains(cell))
                continue;
            const XLNIndexPath ip = cell->indexPath();
            if (cellForRowAtIndexPath(ip) == cell)
                recycleCell(m_sections[ip.section].rows[ip.row]);
            else
                m_attached.removeAll(cell);
        }
    }
    // Shown only after the geometry is set, so that a cell never appears at its former place.
    for (const auto& cell : std::as_const(placed)) {
        if (cell->isHidden())
            cell->show();
    }
    m_placed = placed;
}

void XLNTableView::layoutRows()
{
    if (!m_content)
        return;
    if (m_inLayout) { // moved or resized while placing: once more when done
        m_layoutAgain = true;
        return;
    }
    QScopedValueRollback<bool> busy(m_inLayout, true);
    // At most three rounds, so that a layout which keeps causing another one cannot go on for
    // ever.
    int rounds = 0;
    do {
        // Cleared before the work, so that it records only calls that arrive during this round.
        m_layoutAgain = false;
        const int width = viewport()->width();
        measureForWidth(width);
        bool moved = false;
        RowPlaces near = measureRowsNearView(&moved);
        keepFocusedRowPlaced(near);
        if (m_topsDirty) {
            m_contentHeight = computeTops();
            moved = true;
        }
        placeContent(width);
        placeCells(near, width);
        if (moved) // the separators between the rows
            m_content->update();
    } while (m_layoutAgain && ++rounds < 3);
}

// An unknown row gives a null rectangle. With m_reuse the height of a row without a cell is an
// estimate, so the rectangle may shift once the row is measured.
QRect XLNTableView::rectForRowAtIndexPath(const XLNIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return {};
    if (m_topsDirty)
        layoutRows();
    const Row& row = m_sections[indexPath.section].rows[indexPath.row];
    return {0, row.top, m_content ? m_content->width() : 0, row.height};
}

void XLNTableView::paintSeparators(const QRect& area)
{
    if (!m_separators)
        return;
    QPainter p(m_content);
    const QColor color = Theme::color(QStringLiteral("separatorColor"));
    for (const Section& section : std::as_const(m_sections)) {
        // Starts at the first row that reaches into the painted area and stops below it, so the
        // cost follows the area and not the list's length. A row at 30 of height 44 has its line
        // at 74, just under its cell.
        for (int r = firstRowBelow(section, area.top()); r < section.rows.size(); ++r) {
            const Row& row = section.rows[r];
            if (row.top > area.bottom())
                break;
            if (hasRow(row))
                p.fillRect(0, row.top + row.height, m_content->width(), 1, color);
        }
    }
}

void XLNTableView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
}

bool XLNTableView::eventFilter(QObject* watched, QEvent* event)
{
    // A retired content may still send events, and they are ignored. Nothing is painted while the
    // tops are stale, since paintSeparators searches by them; the layout that renews them asks for
    // a repaint.
    if (watched == m_content) {
        if (event->type() == QEvent::LayoutRequest) // a cell's or a header's wish for another height
            layoutRows();
        else if (event->type() == QEvent::Paint && !m_topsDirty)
            paintSeparators(static_cast<QPaintEvent*>(event)->rect());
    }
    return QScrollArea::eventFilter(watched, event);
}

void XLNTableView::cellSelectedChanged(XLNTableViewCell* cell, bool selected)
{
    // Removed before it is added, so a cell is listed once, with the latest selected last.
    m_selectedCells.removeAll(cell);
    if (selected)
        m_selectedCells.append(cell);
    const XLNIndexPath ip = cell->indexPath();
    // The row's flag follows the cell only while the row still holds that cell; otherwise the
    // index path may belong to another one.
    if (cellForRowAtIndexPath(ip) == cell)
        m_sections[ip.section].rows[ip.row].selected = selected;
}

// Only rows that have a cell now; with m_reuse, indexPathsForSelectedRows also knows the others.
// The result is a copy, so callers may deselect cells while walking through it.
QList<XLNTableViewCell*> XLNTableView::selectedCells() const
{
    QList<XLNTableViewCell*> out;
    for (const auto& cell : m_selectedCells) {
        if (cell && cell->isSelected())
            out.append(cell);
    }
    return out;
}

void XLNTableView::selectRowAtIndexPath(const XLNIndexPath& indexPath, bool notify)
{
    XLNTableViewCell* cell = cellForRowAtIndexPath(indexPath);
    // With m_reuse a row without a cell can be selected too: the flag is kept, and makeRow marks
    // the cell when the row comes near.
    const bool exists = indexPath.row >= 0 && indexPath.row < numberOfRowsInSection(indexPath.section);
    if (!m_selectable || !(cell || (m_reuse && exists)))
        return;
    if (!m_multiple) {
        for (XLNTableViewCell* c : selectedCells()) {
            if (c != cell)
                c->setSelected(false);
        }
        // Rows without a cell have just the flag, which the loop over the cells does not reach.
        if (m_reuse) {
            for (Section& section : m_sections) {
                for (Row& row : section.rows)
                    row.selected = false;
            }
        }
    }
    if (m_reuse)
        m_sections[indexPath.section].rows[indexPath.row].selected = true;
    if (cell)
        cell->setSelected(true);
    // Told last, when the marks are set: a listener may read the selection or reload the list, and
    // the cell is not used after this.
    if (notify) {
        emit didSelectRowAtIndexPath(indexPath);
        if (m_dataSource)
            m_dataSource->tableViewDidSelectRowAtIndexPath(this, indexPath);
    }
}

void XLNTableView::deselectRowAtIndexPath(const XLNIndexPath& indexPath)
{
    if (XLNTableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false);
    // The flag is cleared as well, because the row may have no cell to report the change.
    if (m_reuse && indexPath.row >= 0 && indexPath.row < numberOfRowsInSection(indexPath.section))
        m_sections[indexPath.section].rows[indexPath.row].selected = false;
}

void XLNTableView::deselectAll()
{
    for (XLNTableViewCell* c : selectedCells())
        c->setSelected(false);
    if (m_reuse) {
        for (Section& section : m_sections) {
            for (Row& row : section.rows)
                row.selected = false;
        }
    }
}

QList<XLNIndexPath> XLNTableView::indexPathsForSelectedRows() const
{
    QList<XLNIndexPath> out;
    // The flags are read in list order, so no sorting is needed; the cells further down come in
    // the order they were selected.
    if (m_reuse) {
        for (int s = 0; s < m_sections.size(); ++s) {
            for (int r = 0; r < m_sections[s].rows.size(); ++r) {
                if (m_sections[s].rows[r].selected)
                    out.append({s, r});
            }
        }
        return out;
    }
    for (XLNTableViewCell* c : selectedCells())
        out.append(c->indexPath());
    std::sort(out.begin(), out.end(), [](const XLNIndexPath& a, const XLNIndexPath& b) {
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    });
    return out;
}

void XLNTableView::scrollToRowAtIndexPath(const XLNIndexPath& indexPath)
{
    // As for a child widget made visible: the row with a margin, moved no further than it takes.
    const QRect rect = rectForRowAtIndexPath(indexPath);
    // Without m_reuse a row that has no cell takes no space, so there is nothing to scroll to.
    if (rect.isNull() || !(m_reuse || cellForRowAtIndexPath(indexPath)))
        return;
    QScrollBar* bar = verticalScrollBar();
    const int viewTop = bar->value();
    const int viewHeight = viewport()->height();
    if (rect.top() >= viewTop && rect.bottom() < viewTop + viewHeight)
        return;
    const int margin = 50;
    // With a view of 600 at 1000 and a row at 1700 of height 44, the wanted part is 1650 to 1793
    // and the bar goes to 1194. A row above the view is shown from 50 over its top; the bar itself
    // keeps the value within its range.
    const QRect wanted = rect.adjusted(0, -margin, 0, margin);
    if (wanted.height() > viewHeight)
        bar->setValue(wanted.center().y() - viewHeight / 2);
    else if (wanted.bottom() >= viewTop + viewHeight)
        bar->setValue(wanted.bottom() - viewHeight + 1);
    else
        bar->setValue(wanted.top());
}

void XLNTableView::setCustomSeparatorStyle(bool separators)
{
    if (m_separators == separators)
        return;
    m_separators = separators;
    // Each row is placed with its separator's height added, so the stored tops no longer fit.
    m_topsDirty = true;
    layoutRows();
}

void XLNTableView::setEmptyTranslationKey(const QString& key)
{
    if (key == m_emptyKey)
        return;
    m_emptyKey = key;
    // A text already shown gives way to the new one at the next layout.
    if (m_emptyLabel) {
        m_emptyLabel->hide();
        m_emptyLabel->deleteLater();
        m_emptyLabel = nullptr;
        m_topsDirty = true;
    }
}

void XLNTableView::cellTapped(XLNTableViewCell* cell)
{
    if (!cell || !m_selectable)
        return;
    // Copied before anyone is told, as a listener may reload the list and retire the cell.
    const XLNIndexPath ip = cell->indexPath();
    // Deselecting by a tap is reported through the same signal as selecting, so a listener has to
    // look at the selection to tell them apart. In a list with single selection, tapping the
    // selected row keeps it selected and reports it again.
    if (m_multiple && cell->isSelected()) {
        cell->setSelected(false);
        emit didSelectRowAtIndexPath(ip);
        if (m_dataSource)
            m_dataSource->tableViewDidSelectRowAtIndexPath(this, ip);
        return;
    }
    selectRowAtIndexPath(ip, true);
}
