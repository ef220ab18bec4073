/*
 * Event filter on one control that turns a left tap into an explanation while the control counts
 * as faded, and lets its events through otherwise. A press is remembered in m_pressed, the release
 * decides whether it was a tap, and the callback then runs from the event queue.
 */
#include "ui/XLNFadedReason.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>

XLNFadedReason::XLNFadedReason(QWidget* control, std::function<void()> sayWhy, std::function<bool()> faded)
    : QObject(control)
    , m_control(control)
    , m_sayWhy(std::move(sayWhy))
    , m_faded(std::move(faded))
{
    // A filter sees mouse events before QWidget drops them for a disabled widget, so a disabled
    // control can still answer.
    control->installEventFilter(this);
}

XLNFadedReason* XLNFadedReason::attach(QWidget* control, std::function<void()> sayWhy, std::function<bool()> faded)
{
    if (!control || !sayWhy)
        return nullptr;
    return new XLNFadedReason(control, std::move(sayWhy), std::move(faded));
}

bool XLNFadedReason::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    const bool faded = m_faded ? m_faded() : !m_control->isEnabled();
    if (!faded) {
        // The state may change between press and release: a press begun while faded must not count
        // later.
        m_pressed = false;
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonPress) {
        m_pressed = true;
        return true;
    }
    const bool tap = m_pressed && m_control->rect().contains(mouse->position().toPoint());
    m_pressed = false;
    if (tap) {
        // After the tap has finished with the control: what is said may close or rebuild it.
        auto sayWhy = m_sayWhy;
        QMetaObject::invokeMethod(this, [sayWhy] { sayWhy(); }, Qt::QueuedConnection);
    }
    return true;
}
