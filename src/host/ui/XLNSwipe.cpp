/*
 * Watches a row's mouse events through an event filter and runs a callback when a left-button
 * press ends in a long, mostly level drag to the left. The press records the start and the release
 * is compared with it; the moves in between are not looked at. The filter is the row's child, so
 * it goes with the row.
 */
#include "ui/XLNSwipe.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

class SwipeToDeleteFilter : public QObject {
public:
    SwipeToDeleteFilter(QWidget* row, std::function<void()> action) : QObject(row), m_row(row), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Q_UNUSED(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_tracking = mouse->button() == Qt::LeftButton;
            m_start = mouse->globalPosition();
            // A row that does not take taps itself takes the press, so the release comes back to it.
            if (m_tracking && !m_row->inherits("XLNTableViewCell"))
                mouse->accept();
            return false;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_tracking) {
            m_tracking = false;
            const QPointF moved = static_cast<QMouseEvent*>(event)->globalPosition() - m_start;
            // Leftward travel is negative, and it must be more than twice the vertical travel: on
            // a row 400 wide, 130 left and 60 down is a swipe, 130 left and 70 down is not.
            if (moved.x() <= -XLNSwipe::swipeDistanceForWidth(m_row->width()) && std::abs(moved.y()) * 2 < -moved.x()) {
                QPointer<SwipeToDeleteFilter> self(this);
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self && self->m_action)
                            self->m_action();
                    },
                    Qt::QueuedConnection);
                return true; // no tap
            }
        }
        return false;
    }

private:
    QWidget* m_row;
    std::function<void()> m_action;
    QPointF m_start;
    bool m_tracking = false;
};

} // namespace

namespace XLNSwipe {

void installSwipeToDelete(QWidget* row, std::function<void()> action)
{
    if (!row)
        return;
    row->installEventFilter(new SwipeToDeleteFilter(row, std::move(action)));
}

int swipeDistanceForWidth(int width)
{
    // The fifth takes over above a width of 400: 600 gives 120, 300 still gives 80.
    return std::max(80, width / 5);
}

} // namespace XLNSwipe
