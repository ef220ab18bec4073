/*
 * Measures and draws rows of word-wrapped labels in equal columns. Both methods must use the same
 * font and column width, or the drawn text would not fit the height measured for it.
 */
#include "print/PrintableContent.h"

#include <QFontMetricsF>

qreal TextRowsContent::rowHeight(int row, qreal width) const
{
    const QStringList& labels = m_rows.at(row);
    if (labels.isEmpty())
        return QFontMetricsF(m_font).height();
    const qreal column = width / labels.size();
    const QFontMetricsF metrics(m_font);
    qreal height = 0;
    for (const QString& text : labels) {
        const QRectF r = metrics.boundingRect(QRectF(0, 0, column, 1e6), Qt::TextWordWrap, text);
        height = std::max(height, r.height());
    }
    // Room for the one-unit offset at the top in drawRow, rounded up: text 14.2 high gives 17.
    return std::ceil(height + 2);
}

void TextRowsContent::drawRow(QPainter& painter, int row, const QRectF& rect) const
{
    const QStringList& labels = m_rows.at(row);
    if (labels.isEmpty())
        return;
    painter.setFont(m_font);
    const qreal column = rect.width() / labels.size();
    // A lone label is taken as text, not as an amount, and stays on the left.
    for (int i = 0; i < labels.size(); ++i) {
        // The last label is an amount: right-aligned like every amount on screen.
        const int align = (i == labels.size() - 1 && labels.size() > 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextWordWrap;
        painter.drawText(QRectF(rect.left() + i * column, rect.top() + 1, column, rect.height() - 1), align,
                         labels.at(i));
    }
}
