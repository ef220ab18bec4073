/*
 * Draws a switch by hand from its on/off state and its pressed and enabled states. Setting the
 * state repaints but emits nothing, so an owner may call it from its own click handler without a
 * loop.
 */
#include "ui/XLNToggle.h"

#include "core/Theme.h"

#include <QPainter>

namespace {
constexpr int kTrackWidth = 56;
constexpr int kTrackHeight = 32;
} // namespace

XLNToggle::XLNToggle(QWidget* parent) : XLNButton(parent)
{
    // A tap leaves the focus where it was, for example in a text field being edited.
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(kTrackWidth + 16, XLNMinimumTouchSize);
}

void XLNToggle::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}

QSize XLNToggle::sizeHint() const
{
    return {kTrackWidth + 16, XLNMinimumTouchSize};
}

QSize XLNToggle::minimumSizeHint() const
{
    return sizeHint();
}

void XLNToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        p.fillRect(rect(), Theme::color(QStringLiteral("selection")));
    const QRectF track(QPointF((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0),
                       QSizeF(kTrackWidth, kTrackHeight));
    const QColor fill = m_on ? Theme::color(QStringLiteral("accentColor")) : Theme::color(QStringLiteral("border"));
    p.setPen(QPen(m_on ? fill.darker(120) : Theme::color(QStringLiteral("secondaryTextColor")), 1.5));
    p.setBrush(isEnabled() ? fill : fill.lighter(130));
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const qreal knob = kTrackHeight - 8;
    // The knob is 24 across and keeps 4 from the track's end. In a box 72 wide the track runs from
    // 8 to 64, so the centre sits at 24 when off and 48 when on.
    const QPointF centre(m_on ? track.right() - 4 - knob / 2 : track.left() + 4 + knob / 2, track.center().y());
    p.setPen(QPen(Theme::color(QStringLiteral("secondaryTextColor")), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, knob / 2, knob / 2);
}
