/*
 * Draws the rows of a print layout one below another in a widget of fixed size. setContent takes
 * ownership of the layout and sizes the widget from the sum of its row heights; paintEvent walks
 * the same rows at the same width. The two must keep measuring alike, or rows would be cut off or
 * leave a gap.
 */
#include "retail/print/ui/PrintFormTablePreview.h"

#include "core/Theme.h"
#include "print/PrintableContent.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace {
// The printed page's side margins.
constexpr qreal kPreviewPageMargin = 10;
} // namespace

PrintFormTablePreview::PrintFormTablePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("printFormTableView"));
    setAutoFillBackground(false);
}

PrintFormTablePreview::~PrintFormTablePreview() = default;

void PrintFormTablePreview::setContent(std::unique_ptr<PrintableContent> content, qreal pageWidth, qreal pageHeight)
{
    m_content = std::move(content);
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    setFixedSize(sizeHint());
    update();
}

qreal PrintFormTablePreview::contentHeight() const
{
    if (!m_content)
        return 0;
    qreal height = 0;
    // The rows get the page less both margins: a width of 280 gives 260. A page of 20 or less
    // gives 1, so a row is not measured at a zero or negative width.
    const qreal width = std::max<qreal>(m_pageWidth - 2 * kPreviewPageMargin, 1);
    for (int row = 0; row < m_content->rowCount(); ++row)
        height += m_content->rowHeight(row, width);
    return height;
}

QSize PrintFormTablePreview::sizeHint() const
{
    const qreal width = m_pageWidth > 0 ? m_pageWidth : 300;
    return {int(std::ceil(width)), int(std::ceil(std::max(contentHeight(), m_pageHeight)))};
}

void PrintFormTablePreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(QStringLiteral("printBackgroundColor")));
    if (!m_content)
        return;
    const qreal width = std::max<qreal>(m_pageWidth - 2 * kPreviewPageMargin, 1);
    qreal y = 0;
    for (int row = 0; row < m_content->rowCount(); ++row) {
        const qreal height = m_content->rowHeight(row, width);
        const QRectF rect(kPreviewPageMargin, y, width, height);
        if (rect.intersects(QRectF(event->rect()))) {
            painter.save();
            m_content->drawRow(painter, row, rect);
            painter.restore();
        }
        // Rows outside the repainted area still move y on, or the later ones would be drawn too
        // high.
        y += height;
    }
}
