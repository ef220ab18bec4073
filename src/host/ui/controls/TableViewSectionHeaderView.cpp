/*
 * Lays out a section title with an optional line below it. The constructor sets up the vertical
 * layout that addBottomLineWithColorName later relies on.
 */
#include "ui/controls/TableViewSectionHeaderView.h"

#include <QVBoxLayout>

TableViewSectionHeaderView::TableViewSectionHeaderView(QWidget* parent)
    : XLNView(parent)
    , m_titleLabel(new XLNLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 0);
    layout->setSpacing(6);
    m_titleLabel->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    m_titleLabel->setElidesAtEnd(true);
    // The title takes the spare height and sits at its bottom, next to the line.
    layout->addWidget(m_titleLabel, 1, Qt::AlignBottom);
    setMinimumHeight(XLNMinimumTouchSize);
}

void TableViewSectionHeaderView::addBottomLineWithColorName(const QString& colorName)
{
    // A second call changes nothing, so the first colour stays.
    if (m_line)
        return;
    m_line = new XLNView(this);
    m_line->setFixedHeight(1);
    m_line->applyThemeBackgroundColorName(colorName);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_line);
}
