/*
 * Lays out a section header as a 24 by 24 image followed by a caption that stretches over the rest
 * of the row.
 */
#include "ui/controls/XLNTableViewHeaderView.h"

#include <QHBoxLayout>

XLNTableViewHeaderView::XLNTableViewHeaderView(QWidget* parent)
    : XLNView(parent)
    , m_imageView(new XLNImageView(this))
    , m_titleLabel(new XLNLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(8);
    m_imageView->setFixedSize(24, 24);
    m_titleLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    layout->addWidget(m_imageView);
    layout->addWidget(m_titleLabel, 1);
    setMinimumHeight(40);
}

void XLNTableViewHeaderView::setDisableImageView(bool disable)
{
    m_imageDisabled = disable;
    // A box layout skips hidden widgets, which is how the caption gets the image's room.
    m_imageView->setHidden(disable);
}
