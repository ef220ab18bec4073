#include "ui/XLNTableView.h"

#include "core/Language.h"
#include "core/Theme.h"

#include <QFrame>
#include <QScroller>
#include <QVBoxLayout>

#include <algorithm>

XLNTableView::XLNTableView(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    XLNTouch::enableTouchScrolling(this);
    reloadData();
}

int XLNTableView::numberOfRowsInSection(int section) const
{
    return m_rows.rowCount(section);
}

XLNTableViewCell* XLNTableView::cellForRowAtIndexPath(const XLNIndexPath& indexPath) const
{
    return m_rows.at(indexPath.section, indexPath.row);
}

QList<XLNTableViewCell*> XLNTableView::visibleCells() const
{
    return m_rows.all();
}

void XLNTableView::reloadData()
{
    const QList<XLNIndexPath> selected = indexPathsForSelectedRows();
    // A fresh content widget: the old cells go with the old one.
    auto* content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_content = content;
    m_rows.clear();
    m_lines.clear();

    const int sections = m_dataSource ? m_dataSource->numberOfSectionsInTableView(this) : 0;
    int total = 0;
    for (int s = 0; s < sections; ++s) {
        if (QWidget* header = m_dataSource->tableViewViewForHeaderInSection(this, s)) {
            m_layout->addWidget(header);
        } else {
            const QString title = m_dataSource->tableViewTitleForHeaderInSection(this, s);
            if (!title.isEmpty()) {
                auto* label = new XLNLabel(title, content);
                label->setContentsMargins(16, 12, 16, 6);
                label->applyThemeFontName(QStringLiteral("fontSectionHeader"));
                label->applyThemeTextColorName(QStringLiteral("sectionHeaderTextColor"));
                m_layout->addWidget(label);
            }
        }
        const int n = m_dataSource->tableViewNumberOfRowsInSection(this, s);
        m_rows.append({});
        for (int r = 0; r < n; ++r) {
            XLNTableViewCell* cell = makeCell({s, r}, m_layout->count(), selected.contains(XLNIndexPath{s, r}));
            m_rows.insert(s, r, cell);
            if (cell)
                ++total;
        }
    }
    if (total == 0 && !m_emptyKey.isEmpty()) {
        auto* empty = new XLNLabel(m_emptyKey, content);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(16, 32, 16, 32);
        empty->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
        m_layout->addWidget(empty);
    }
    m_layout->addStretch(1);
    setWidget(content); // deletes the previous content and its cells
}

XLNTableViewCell* XLNTableView::makeCell(const XLNIndexPath& indexPath, int layoutIndex, bool selected)
{
    XLNTableViewCell* cell = m_dataSource ? m_dataSource->tableViewCellForRowAtIndexPath(this, indexPath) : nullptr;
    if (!cell)
        return nullptr;
    cell->xlnDidConstruct();
    cell->setParent(m_content);
    cell->setIndexPath(indexPath);
    cell->setSelected(selected);
    connect(cell, &XLNTableViewCell::tapped, this, &XLNTableView::cellTapped);
    m_layout->insertWidget(layoutIndex, cell);
    if (m_separators) {
        auto* line = new QFrame(m_content);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        p.setColor(QPalette::Window, Theme::color(QStringLiteral("separatorColor")));
        line->setPalette(p);
        m_layout->insertWidget(layoutIndex + 1, line);
        m_lines.insert(cell, line);
    }
    // Shown with the list when the list is already on screen (added to a visible parent it would stay hidden).
    if (m_content && m_content->isVisible()) {
        cell->show();
        if (QWidget* line = m_lines.value(cell))
            line->show();
    }
    return cell;
}

int XLNTableView::layoutIndexForRow(int section, int row) const
{
    // Before the first cell at or after the row, else after the last cell before it (and its separator).
    const int n = m_rows.rowCount(section);
    for (int r = row; r < n; ++r) {
        if (XLNTableViewCell* cell = m_rows.at(section, r))
            return m_layout->indexOf(cell);
    }
    for (int r = std::min(row, n) - 1; r >= 0; --r) {
        if (XLNTableViewCell* cell = m_rows.at(section, r)) {
            const QWidget* line = m_lines.value(cell);
            return m_layout->indexOf(line ? line : cell) + 1;
        }
    }
    return -1;
}

void XLNTableView::removeCell(XLNTableViewCell* cell)
{
    if (!cell)
        return;
    // Later, not now: the cell may be the one whose tap led here.
    for (QWidget* w : {static_cast<QWidget*>(cell), m_lines.take(cell).data()}) {
        if (!w)
            continue;
        m_layout->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
}

void XLNTableView::renumberSection(int section)
{
    for (int r = 0; r < m_rows.rowCount(section); ++r) {
        if (XLNTableViewCell* cell = m_rows.at(section, r))
            cell->setIndexPath({section, r});
    }
}

int XLNTableView::rowTotal() const
{
    return int(m_rows.all().size());
}

void XLNTableView::reloadRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths)
{
    for (const XLNIndexPath& ip : indexPaths) {
        if (ip.row < 0 || ip.row >= m_rows.rowCount(ip.section))
            continue;
        XLNTableViewCell* old = m_rows.at(ip.section, ip.row);
        const int at = layoutIndexForRow(ip.section, ip.row);
        if (at < 0) { // no cell in the section to place it by
            reloadData();
            return;
        }
        const bool selected = old && old->isSelected();
        removeCell(old);
        m_rows.replace(ip.section, ip.row, makeCell(ip, at, selected));
    }
}

void XLNTableView::insertRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths)
{
    QList<XLNIndexPath> sorted = indexPaths;
    std::sort(sorted.begin(), sorted.end(), [](const XLNIndexPath& a, const XLNIndexPath& b) {
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    });
    QList<int> touched;
    for (const XLNIndexPath& ip : sorted) {
        const int at = ip.section >= 0 && ip.section < numberOfSections() && ip.row >= 0
                && ip.row <= m_rows.rowCount(ip.section)
            ? layoutIndexForRow(ip.section, ip.row)
            : -1;
        if (at < 0) { // a first row (the empty text goes) or a place the list does not have
            reloadData();
            return;
        }
        m_rows.insert(ip.section, ip.row, makeCell(ip, at, false));
        if (!touched.contains(ip.section))
            touched.append(ip.section);
    }
    for (int s : touched)
        renumberSection(s);
}

void XLNTableView::deleteRowsAtIndexPaths(const QList<XLNIndexPath>& indexPaths)
{
    QList<XLNIndexPath> sorted = indexPaths;
    // From the last: the rows named keep their numbers until they go.
    std::sort(sorted.begin(), sorted.end(), [](const XLNIndexPath& a, const XLNIndexPath& b) {
        return a.section != b.section ? a.section > b.section : a.row > b.row;
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<int> touched;
    for (const XLNIndexPath& ip : sorted) {
        if (ip.row < 0 || ip.row >= m_rows.rowCount(ip.section))
            continue;
        removeCell(m_rows.at(ip.section, ip.row));
        m_rows.remove(ip.section, ip.row);
        if (!touched.contains(ip.section))
            touched.append(ip.section);
    }
    if (rowTotal() == 0 && !m_emptyKey.isEmpty()) {
        reloadData(); // the empty text takes the place of the rows
        return;
    }
    for (int s : touched)
        renumberSection(s);
}

void XLNTableView::selectRowAtIndexPath(const XLNIndexPath& indexPath, bool notify)
{
    XLNTableViewCell* cell = cellForRowAtIndexPath(indexPath);
    if (!cell || !m_selectable)
        return;
    if (!m_multiple) {
        for (XLNTableViewCell* c : visibleCells()) {
            if (c != cell)
                c->setSelected(false);
        }
    }
    cell->setSelected(true);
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
}

void XLNTableView::deselectAll()
{
    for (XLNTableViewCell* c : visibleCells())
        c->setSelected(false);
}

QList<XLNIndexPath> XLNTableView::indexPathsForSelectedRows() const
{
    QList<XLNIndexPath> out;
    for (XLNTableViewCell* c : visibleCells()) {
        if (c->isSelected())
            out.append(c->indexPath());
    }
    return out;
}

void XLNTableView::scrollToRowAtIndexPath(const XLNIndexPath& indexPath)
{
    if (XLNTableViewCell* cell = cellForRowAtIndexPath(indexPath))
        ensureWidgetVisible(cell);
}

void XLNTableView::setCustomSeparatorStyle(bool separators)
{
    m_separators = separators;
}

void XLNTableView::setEmptyTranslationKey(const QString& key)
{
    m_emptyKey = key;
}

void XLNTableView::cellTapped(XLNTableViewCell* cell)
{
    if (!cell || !m_selectable)
        return;
    const XLNIndexPath ip = cell->indexPath();
    if (m_multiple && cell->isSelected()) {
        cell->setSelected(false);
        emit didSelectRowAtIndexPath(ip);
        if (m_dataSource)
            m_dataSource->tableViewDidSelectRowAtIndexPath(this, ip);
        return;
    }
    selectRowAtIndexPath(ip, true);
}
