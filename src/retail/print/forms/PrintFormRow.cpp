/*
 * Measures and paints one unit of a printed page. The static makers fill a row of one kind,
 * heightForWidth tells how tall it is at a width, and draw paints it into a rectangle the caller
 * has placed. Column rows send both steps through printColumnRects with the same fonts and
 * padding, so text wraps in drawing where it wrapped in measuring; a change to one step has to be
 * made in the other too. PrintFormFonts turns theme fonts into pixel-sized ones and keeps them for
 * the run.
 */
#include "retail/print/forms/PrintFormRow.h"

#include "core/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRectF>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kPrintRowPadding = 2;
// The same flags go to the font metrics and to drawText; dropping the wrap from one of them would
// make measured heights and drawn lines disagree.
constexpr int kPrintTextFlags = Qt::TextWordWrap | Qt::AlignVCenter;

// Splits the width among the columns by their stretch; a column whose share is under its least width takes
// that width (never more than the row), and the others share what is left by their stretch.
QList<QRectF> printColumnRects(const QList<PrintFormColumn>& columns, const QRectF& rect)
{
    // Negative stretches count as 0, here and below, so they cannot distort the other shares. If
    // no column has a stretch, each starts at width 0 and only a least width can give it room.
    qreal total = 0;
    for (const auto& c : columns)
        total += std::max<qreal>(c.stretch, 0);
    QList<qreal> widths;
    for (const auto& c : columns)
        widths << (total > 0 ? rect.width() * std::max<qreal>(c.stretch, 0) / total : 0);
    qreal fixedWidth = 0;
    qreal freeStretch = 0;
    QList<bool> widened;
    for (int i = 0; i < columns.size(); ++i) {
        // With stretches 2, 1, 1 on a width of 200 the shares are 100, 50, 50. A least width of 80
        // on the last column widens it to 80, and the remaining 120 is split 2 to 1, giving 80, 40
        // and 80.
        const bool widen = widths.at(i) < columns.at(i).leastWidth;
        widened << widen;
        if (widen)
            fixedWidth += std::min(columns.at(i).leastWidth, rect.width());
        else
            freeStretch += std::max<qreal>(columns.at(i).stretch, 0);
    }
    if (fixedWidth > 0) {
        // Keeps the rest from going negative when the least widths together exceed the row; the
        // other columns then get width 0.
        fixedWidth = std::min(fixedWidth, rect.width());
        const qreal rest = rect.width() - fixedWidth;
        for (int i = 0; i < columns.size(); ++i)
            widths[i] = widened.at(i) ? std::min(columns.at(i).leastWidth, rect.width())
                        : freeStretch > 0 ? rest * std::max<qreal>(columns.at(i).stretch, 0) / freeStretch
                                          : 0;
    }
    QList<QRectF> rects;
    qreal x = rect.left();
    for (const qreal w : widths) {
        rects << QRectF(x, rect.top(), w, rect.height());
        x += w;
    }
    return rects;
}

} // namespace

PrintFormRow PrintFormRow::columnsRow(QList<PrintFormColumn> columns, qreal fixedHeight, const QString& block)
{
    PrintFormRow row;
    row.kind = Columns;
    row.columns = std::move(columns);
    row.fixedHeight = fixedHeight;
    row.block = block;
    return row;
}

PrintFormRow PrintFormRow::line(qreal height, const QString& block)
{
    PrintFormRow row;
    row.kind = Line;
    row.fixedHeight = height;
    row.block = block;
    return row;
}

PrintFormRow PrintFormRow::space(qreal height, const QString& block)
{
    PrintFormRow row;
    row.kind = Space;
    row.fixedHeight = height;
    row.block = block;
    return row;
}

// The margin is set on the caller's own document, which the row and its copies share. A null
// document is accepted: such a row has height 0 and draws nothing.
PrintFormRow PrintFormRow::richText(std::shared_ptr<QTextDocument> document, const QString& block)
{
    PrintFormRow row;
    row.kind = RichText;
    row.document = std::move(document);
    // The text starts where the columns' texts start.
    if (row.document)
        row.document->setDocumentMargin(kPrintRowPadding);
    row.block = block;
    return row;
}

// The row's height comes from the given size, not from the image's pixels, so a finer image takes
// no more room on the page.
PrintFormRow PrintFormRow::imageRow(const QImage& image, const QSizeF& size, Qt::Alignment alignment,
                                    const QString& block)
{
    PrintFormRow row;
    row.kind = Image;
    row.image = image;
    row.imageSize = size;
    row.imageAlignment = alignment;
    row.fixedHeight = size.height();
    row.block = block;
    return row;
}

// A positive fixed height wins for every kind. Line, Space and Image rows return theirs even when
// it is 0, since they have no text to measure.
qreal PrintFormRow::heightForWidth(qreal width) const
{
    if (fixedHeight > 0 || kind == Line || kind == Space || kind == Image)
        return fixedHeight;
    if (kind == RichText) {
        if (!document)
            return 0;
        // Qt takes a negative text width as "do not wrap", hence the least value of 1. This lays
        // out the shared document anew although the method is const, so draw has to set its own
        // width again.
        document->setTextWidth(std::max<qreal>(width, 1));
        return document->size().height();
    }
    qreal height = 0;
    const QList<QRectF> rects = printColumnRects(columns, QRectF(0, 0, width, 0));
    for (int i = 0; i < columns.size(); ++i) {
        const QFontMetricsF metrics(PrintFormFonts::font(columns.at(i).fontName));
        // A column 50 wide measures its text in 46, because draw insets it by the same 2 on each
        // side. The least value of 1 covers columns narrower than their padding.
        const qreal w = std::max<qreal>(rects.at(i).width() - 2 * kPrintRowPadding, 1);
        // An empty text is measured as a blank, so a row whose columns are all empty is still one
        // line high.
        const QString text = columns.at(i).text.isEmpty() ? QStringLiteral(" ") : columns.at(i).text;
        height = std::max(height, metrics.boundingRect(QRectF(0, 0, w, 1e6), kPrintTextFlags, text).height());
    }
    return height + 2 * kPrintRowPadding;
}

// The pen, font and smoothing hint set here stay on the painter, and a rich text also moves its
// origin, so a caller that goes on using the painter has to save and restore it around the call.
void PrintFormRow::draw(QPainter& painter, const QRectF& rect) const
{
    switch (kind) {
    case Space:
        return;
    case Line: {
        painter.setPen(QPen(Theme::color(QStringLiteral("printLineColor")), 0.8));
        const qreal y = rect.center().y();
        painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
        return;
    }
    case Image: {
        if (image.isNull())
            return;
        // Codes and logos are drawn pixel for pixel scaled, never smoothed: bars stay sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Only the horizontal part of the alignment counts: the image touches the top of the
        // rectangle in all three cases.
        QRectF target(QPointF(0, 0), imageSize);
        if (imageAlignment & Qt::AlignHCenter)
            target.moveCenter(QPointF(rect.center().x(), rect.top() + imageSize.height() / 2));
        else if (imageAlignment & Qt::AlignRight)
            target.moveTopRight(rect.topRight());
        else
            target.moveTopLeft(rect.topLeft());
        painter.drawImage(target, image);
        return;
    }
    case RichText: {
        if (!document)
            return;
        document->setTextWidth(rect.width());
        painter.translate(rect.topLeft());
        // The palette colour applies to text that has no colour of its own in the document;
        // drawing through the layout is what lets it be passed in.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Theme::color(QStringLiteral("printMainTextColor")));
        document->documentLayout()->draw(&painter, context);
        return;
    }
    case Columns:
        break;
    }
    painter.setPen(Theme::color(QStringLiteral("printMainTextColor")));
    const QList<QRectF> rects = printColumnRects(columns, rect);
    for (int i = 0; i < columns.size(); ++i) {
        const PrintFormColumn& c = columns.at(i);
        // An empty column paints nothing but keeps its width, so the columns after it stay in
        // place.
        if (c.text.isEmpty())
            continue;
        painter.setFont(PrintFormFonts::font(c.fontName));
        const QRectF textRect = rects.at(i).adjusted(kPrintRowPadding, kPrintRowPadding, -kPrintRowPadding,
                                                     -kPrintRowPadding);
        painter.drawText(textRect, int(c.alignment) | kPrintTextFlags, c.text);
    }
}

QString PrintFormRow::plainText() const
{
    if (kind == RichText)
        return document ? document->toPlainText() : QString();
    QStringList texts;
    for (const auto& c : columns)
        if (!c.text.isEmpty())
            texts << c.text;
    return texts.join(u' ');
}

// A text 37.2 wide gives 38 + 1 + 4 = 43. As a column's least width that leaves 39 after the
// padding, enough to keep the text on one line.
qreal PrintFormRow::oneLineWidth(const QString& text, const QString& fontName)
{
    // Rounded up a whole unit: a width measured to the last fraction may still wrap its last word.
    return std::ceil(QFontMetricsF(PrintFormFonts::font(fontName)).horizontalAdvance(text)) + 1 + 2 * kPrintRowPadding;
}

namespace PrintFormFonts {

QFont font(const QString& themeName)
{
    // The theme does not change while the program runs: each print font is made once (on the GUI thread,
    // where layouts are drawn).
    static QHash<QString, QFont> fonts;
    const auto found = fonts.constFind(themeName);
    if (found != fonts.constEnd())
        return *found;
    const QFont themed = Theme::font(themeName);
    // Only the size and the boldness come from the theme font. A size of 9 points becomes 12
    // pixels; a theme font sized in pixels reports -1 points, which ends as 1 pixel.
    QFont f(QStringLiteral("DejaVu Sans"));
    // Theme sizes are points; the page has 96 units an inch.
    f.setPixelSize(std::max(1, qRound(themed.pointSizeF() * 96.0 / 72.0)));
    f.setBold(themed.bold());
    fonts.insert(themeName, f);
    return f;
}

QString regularFontName(bool isInvoice)
{
    return isInvoice ? QStringLiteral("invoiceRegularTextLabel") : QStringLiteral("receiptRegularTextLabel");
}

QString boldFontName(bool isInvoice)
{
    return isInvoice ? QStringLiteral("invoiceBoldTextLabel") : QStringLiteral("receiptBoldTextLabel");
}

} // namespace PrintFormFonts
