/*
 * Records finger or mouse strokes as paths and draws them both on the pad and into an image. A
 * press starts a stroke, moves extend it and the release ends it, with m_drawing marking the time
 * between. The strokes are kept in the pad's own coordinates and without colour, so drawStrokes
 * can repeat them at any time. Listeners hear of changes through signals and, for the empty state
 * and the end of a stroke, through the delegate too.
 */
#include "ui/controls/SignatureView.h"

#include "core/Theme.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

// An unknown theme name is transparent: a pad must never draw invisible ink.
QColor themeColorOr(const QString& name, const QColor& fallback)
{
    const QColor c = Theme::color(name);
    return c.alpha() == 0 ? fallback : c;
}

} // namespace

SignatureView::SignatureView(QWidget* parent)
    : XLNView(parent)
{
    setMinimumSize(2 * XLNMinimumTouchSize, 2 * XLNMinimumTouchSize);
    // The strokes are fixed to the top left corner, so growing the pad needs just the newly
    // uncovered part painted.
    setAttribute(Qt::WA_StaticContents);
    setCursor(Qt::CrossCursor);
    m_strokeColor = themeColorOr(QStringLiteral("signatureStrokeColor"), Qt::black);
    m_backgroundColor = themeColorOr(QStringLiteral("signatureBackgroundColor"), Qt::white);
}

// The colours are cached for painting and read again here; strokes already drawn take the new
// colour at the next paint.
void SignatureView::applySkin()
{
    XLNView::applySkin();
    m_strokeColor = themeColorOr(QStringLiteral("signatureStrokeColor"), Qt::black);
    m_backgroundColor = themeColorOr(QStringLiteral("signatureBackgroundColor"), Qt::white);
    update();
}

void SignatureView::clear()
{
    // Reset even when the pad is empty. A clear in the middle of a stroke makes the following
    // moves and the release be ignored, so they do not reach for a last stroke that is gone.
    m_drawing = false;
    if (m_strokes.isEmpty())
        return;
    m_strokes.clear();
    update();
    emit signatureChanged();
    emit hasSignatureChanged(false);
    if (auto* d = m_delegate.get())
        d->signatureViewHasSignatureDidChanged(this);
}

void SignatureView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        XLNView::mousePressEvent(event);
        return;
    }
    // Taken before the stroke is added: only the first stroke on an empty pad reports that a
    // signature now exists.
    const bool wasEmpty = m_strokes.isEmpty();
    QPainterPath stroke(event->position());
    // A tap leaves a dot: a path needs a second point to be drawn.
    stroke.lineTo(event->position() + QPointF(0.01, 0.01));
    m_strokes.append(stroke);
    m_drawing = true;
    update();
    emit signatureChanged();
    if (wasEmpty) {
        emit hasSignatureChanged(true);
        if (auto* d = m_delegate.get())
            d->signatureViewHasSignatureDidChanged(this);
    }
}

void SignatureView::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event button() names no button, so the held ones are read from buttons().
    if (!m_drawing || m_strokes.isEmpty() || !(event->buttons() & Qt::LeftButton)) {
        XLNView::mouseMoveEvent(event);
        return;
    }
    m_strokes.last().lineTo(event->position());
    update();
    emit signatureChanged();
}

void SignatureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drawing || event->button() != Qt::LeftButton) {
        XLNView::mouseReleaseEvent(event);
        return;
    }
    m_drawing = false;
    // m_drawing guarantees that a stroke exists here. The final point is added before the reports,
    // so a listener that takes the image then gets the whole stroke.
    m_strokes.last().lineTo(event->position());
    update();
    emit didEndEditing();
    if (auto* d = m_delegate.get())
        d->signatureViewDidEndEditing(this);
}

void SignatureView::drawStrokes(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_strokeColor, m_strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without a brush a curved stroke stays a line and its inside is not filled.
    painter.setBrush(Qt::NoBrush);
    for (const QPainterPath& stroke : m_strokes)
        painter.drawPath(stroke);
}

void SignatureView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The background is painted on the pad alone; signatureImage starts transparent instead.
    painter.fillRect(rect(), m_backgroundColor);
    drawStrokes(painter);
}

QImage SignatureView::signatureImage() const
{
    if (m_strokes.isEmpty())
        return {};
    // Strokes can run past the edge, so the image grows to hold them. On a pad 300 wide, a stroke
    // reaching x = -20 gives a width of 320, and the translation by +20 moves it back inside.
    QRectF bounds = rect();
    for (const QPainterPath& stroke : m_strokes)
        bounds = bounds.united(stroke.boundingRect());
    QImage image(bounds.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-bounds.topLeft());
    drawStrokes(painter);
    return image;
}

// An empty pad gives an empty array. The format is named because a buffer has no file extension to
// tell it.
QByteArray SignatureView::pngData() const
{
    const QImage image = signatureImage();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
