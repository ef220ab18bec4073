#include "ui/XLNTableView.h"

#include "core/Language.h"
#include "core/Theme.h"

#include <QFrame>
#include <QScroller>
#include <QVBoxLayout>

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
    m_rows.clear();

    const int sections = m_dataSource ? m_dataSource->numberOfSectionsInTableView(this) : 0;
    int total = 0;
    for (int s = 0; s < sections; ++s) {
        CellSections<XLNTableViewCell>::Section rows;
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
        for (int r = 0; r < n; ++r) {
            XLNTableViewCell* cell = m_dataSource->tableViewCellForRowAtIndexPath(this, {s, r});
            if (!cell) {
                rows.append(nullptr);
                continue;
            }
            cell->xlnDidConstruct();
            cell->setParent(content);
            cell->setIndexPath({s, r});
            cell->setSelected(selected.contains(XLNIndexPath{s, r}));
            connect(cell, &XLNTableViewCell::tapped, this, &XLNTableView::cellTapped);
            m_layout->addWidget(cell);
            if (m_separators) {
                auto* line = new QFrame(content);
                line->setFixedHeight(1);
                line->setAutoFillBackground(true);
                QPalette p = line->palette();
                p.setColor(QPalette::Window, Theme::color(QStringLiteral("separatorColor")));
                line->setPalette(p);
                m_layout->addWidget(line);
            }
            rows.append(cell);
            ++total;
        }
        m_rows.append(rows);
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
    m_content = content;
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
