/*
 * Lays out cells supplied by a data source as a scrolling grid whose column count follows the
 * viewport width. reloadData asks for the cells section by section and puts them in a fresh
 * content widget; relayout then places those same cells, and runs again on a resize without asking
 * for new ones. A tap on a cell ends in selectItemAtIndexPath, which updates the selection and
 * reports it by signal and to the data source.
 */
#include "ui/XLNTableView.h"
#include "ui/XLNRetire.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QScroller>

XLNCollectionView::XLNCollectionView(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    XLNTouch::enableTouchScrolling(this);
    reloadData();
}

void XLNCollectionView::setItemSize(const QSize& size)
{
    m_itemSize = size.expandedTo(QSize(XLNMinimumTouchSize, XLNMinimumTouchSize));
    relayout();
}

void XLNCollectionView::setSpacing(int spacing)
{
    m_spacing = qMax(0, spacing);
    relayout();
}

int XLNCollectionView::numberOfItemsInSection(int section) const
{
    return m_items.rowCount(section);
}

XLNCollectionViewCell* XLNCollectionView::cellForItemAtIndexPath(const XLNIndexPath& indexPath) const
{
    return m_items.at(indexPath.section, indexPath.row);
}

QList<XLNCollectionViewCell*> XLNCollectionView::visibleCells() const
{
    return m_items.all();
}

int XLNCollectionView::numberOfColumns() const
{
    // One spacing goes to the outer margin, then each column takes its cell plus one spacing. With
    // cells 200 wide and spacing 10, a viewport of 640 gives 630 / 210 = 3 columns; at 639 it
    // gives 2. A very narrow view still gets one.
    const int w = viewport()->width() - m_spacing;
    return qMax(1, w / (m_itemSize.width() + m_spacing));
}

void XLNCollectionView::reloadData()
{
    auto* content = new QWidget;
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(m_spacing, m_spacing, m_spacing, m_spacing);
    m_grid->setSpacing(m_spacing);
    m_items.clear();
    const int sections = m_dataSource ? m_dataSource->numberOfSectionsInCollectionView(this) : 0;
    for (int s = 0; s < sections; ++s) {
        CellSections<XLNCollectionViewCell>::Section items;
        const int n = m_dataSource->collectionViewNumberOfItemsInSection(this, s);
        for (int i = 0; i < n; ++i) {
            XLNCollectionViewCell* cell = m_dataSource->collectionViewCellForItemAtIndexPath(this, {s, i});
            if (cell) {
                cell->xlnDidConstruct();
                cell->setParent(content);
                cell->setIndexPath({s, i});
                cell->setFixedSize(m_itemSize);
                connect(cell, &XLNCollectionViewCell::tapped, this, &XLNCollectionView::cellTapped);
            }
            // A null cell is stored as well, so that a position in the list stays equal to the
            // item's row; relayout passes over it without leaving a gap.
            items.append(cell);
        }
        m_items.append(items);
    }
    XLNRetire::replaceScrollContent(this, content);
    m_content = content;
    // numberOfColumns is at least 1, so zero never matches and the relayout below cannot return
    // early.
    m_columns = 0;
    relayout();
}

void XLNCollectionView::relayout()
{
    if (!m_grid)
        return;
    const int columns = numberOfColumns();
    // Nothing moves unless the columns or the cells' size changed.
    if (columns == m_columns && m_itemSize == m_laidOutItemSize && m_grid->count() > 0)
        return;
    m_columns = columns;
    m_laidOutItemSize = m_itemSize;
    // Deleting a layout item leaves its widget alive; the cells stay children of the content and
    // are added again below.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    int row = 0;
    for (const auto& items : m_items.sections()) {
        int col = 0;
        for (const auto& cell : items) {
            if (!cell)
                continue;
            cell->setFixedSize(m_itemSize);
            m_grid->addWidget(cell, row, col, Qt::AlignLeft | Qt::AlignTop);
            if (++col == columns) {
                col = 0;
                ++row;
            }
        }
        // With 3 columns, 5 items end at column 2 of row 1, so the next section starts on row 2.
        // After 6 items the wrap above has already moved to row 2, and no further row is added.
        if (col != 0)
            ++row; // each section starts on a new row
    }
    m_grid->setRowStretch(row, 1);
    m_grid->setColumnStretch(columns, 1);
}

void XLNCollectionView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void XLNCollectionView::selectItemAtIndexPath(const XLNIndexPath& indexPath, bool notify)
{
    XLNCollectionViewCell* cell = cellForItemAtIndexPath(indexPath);
    if (!cell)
        return;
    // Only a notifying selection can be refused by the data source; a silent one from code goes
    // straight through.
    if (m_dataSource && notify && !m_dataSource->collectionViewShouldSelectItemAtIndexPath(this, indexPath))
        return;
    if (!m_multiple) {
        for (XLNCollectionViewCell* c : visibleCells()) {
            if (c != cell)
                c->setSelected(false);
        }
        cell->setSelected(true);
    } else {
        // In multiple mode a tap toggles the cell, while a silent call selects it and leaves it
        // selected if repeated.
        cell->setSelected(notify ? !cell->isSelected() : true);
    }
    if (notify) {
        emit didSelectItemAtIndexPath(indexPath);
        if (m_dataSource)
            m_dataSource->collectionViewDidSelectItemAtIndexPath(this, indexPath);
    }
}

void XLNCollectionView::deselectAll()
{
    for (XLNCollectionViewCell* c : visibleCells())
        c->setSelected(false);
}

QList<XLNIndexPath> XLNCollectionView::indexPathsForSelectedItems() const
{
    QList<XLNIndexPath> out;
    for (XLNCollectionViewCell* c : visibleCells()) {
        if (c->isSelected())
            out.append(c->indexPath());
    }
    return out;
}

void XLNCollectionView::cellTapped(XLNCollectionViewCell* cell)
{
    if (cell)
        selectItemAtIndexPath(cell->indexPath(), true);
}
