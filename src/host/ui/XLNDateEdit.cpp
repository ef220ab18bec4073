/*
 * A date field that opens a calendar popover when tapped, in place of Qt's own popup and step
 * buttons. Presses and releases arrive either directly or through an event filter on the inner
 * text field, and both routes meet in handlePress and handleRelease. A press highlights the field,
 * and a release inside it opens the picker, which hands the chosen date back through a callback.
 */
#include "ui/XLNDateEdit.h"

#include "core/Language.h"
#include "core/Theme.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DatePickerViewController.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Room on the right of the field for the calendar mark.
constexpr int kDateEditMarkWidth = 44;
} // namespace

XLNDateEdit::XLNDateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setMinimumHeight(XLNMinimumTouchSize);
    XLNTheme::applyThemeFontName(this, QStringLiteral("fontBody"));
    applyFieldStyle();
    // The field is read by the eye and tapped; the text cursor would suggest typing by finger.
    lineEdit()->setCursor(Qt::PointingHandCursor);
    // The inner line edit receives the mouse events over its own area, so without the filter only
    // the rest of the control would react.
    lineEdit()->installEventFilter(this);
}

QSize XLNDateEdit::sizeHint() const
{
    QSize s = QDateEdit::sizeHint();
    s.setHeight(qMax(s.height(), XLNMinimumTouchSize));
    return s;
}

QSize XLNDateEdit::minimumSizeHint() const
{
    // The whole date, year included, and the mark.
    const QFontMetrics fm(font());
    // Zeros stand in for the digits of a real date. If they measure 80 pixels, the minimum width
    // is 80 + 24 + 44 = 148.
    const int text = fm.horizontalAdvance(QStringLiteral("00/00/0000")) + 24;
    return QSize(text + kDateEditMarkWidth, XLNMinimumTouchSize);
}

QCalendarWidget* XLNDateEdit::openCalendarWidget() const
{
    return m_popover && !m_popover->isDismissed() && m_picker ? m_picker->calendarWidget() : nullptr;
}

TopContainerViewController* XLNDateEdit::openCalendar()
{
    // While a calendar is still open, a further call returns that one instead of stacking a
    // second.
    if (m_popover && !m_popover->isDismissed())
        return m_popover;
    auto* picker = newFromXib<DatePickerViewController>();
    picker->setMinimumDate(minimumDate());
    picker->setMaximumDate(maximumDate());
    picker->setSelectedDate(date());
    // The callback holds a guarded pointer, so a date picked after this field has been destroyed
    // is dropped.
    QPointer<XLNDateEdit> self(this);
    picker->setOnDateChosen([self](const QDate& picked) {
        if (self)
            self->setDate(picked);
    });
    m_picker = picker;
    m_popover = picker->presentAsPopoverFromView(this);
    return m_popover;
}

bool XLNDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The text field covers most of the control: its taps open the calendar too.
    if (watched == lineEdit() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                                  || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The event's local position is relative to the line edit, but handleRelease tests against
        // this widget's rectangle, hence the trip through global coordinates.
        const QPoint here = mapFromGlobal(mouse->globalPosition().toPoint());
        if (event->type() == QEvent::MouseButtonRelease)
            return handleRelease(mouse->button(), here);
        // A quick second tap arrives as a double click rather than a press; treating it as a press
        // lets its release count too. Returning true keeps the event from the line edit.
        return handlePress(mouse->button());
    }
    return QDateEdit::eventFilter(watched, event);
}

bool XLNDateEdit::handlePress(Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !isEnabled() || isReadOnly())
        return false;
    setPressed(true);
    return true;
}

bool XLNDateEdit::handleRelease(Qt::MouseButton button, const QPoint& position)
{
    // A release counts only after a press accepted here; others go on to Qt's normal handling.
    if (button != Qt::LeftButton || !m_pressed)
        return false;
    setPressed(false);
    // Sliding off the field before letting go cancels the tap, but the release is still consumed.
    if (rect().contains(position))
        openCalendar();
    return true;
}

void XLNDateEdit::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    applyFieldStyle();
}

void XLNDateEdit::applyFieldStyle()
{
    QString sheet = QStringLiteral("XLNDateEdit { padding-right: %1px; min-height: %2px; }")
                        .arg(kDateEditMarkWidth)
                        .arg(XLNMinimumTouchSize - 4);
    // The whole sheet is rebuilt each time, so leaving this rule out on release is what removes
    // the highlight.
    if (m_pressed)
        sheet += QStringLiteral("XLNDateEdit, XLNDateEdit QLineEdit { background: %1; }")
                     .arg(Theme::cssColor(QStringLiteral("separatorColor")));
    setStyleSheet(sheet);
}

void XLNDateEdit::mousePressEvent(QMouseEvent* event)
{
    if (!handlePress(event->button()))
        QDateEdit::mousePressEvent(event);
    else
        event->accept();
}

void XLNDateEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!handleRelease(event->button(), event->position().toPoint()))
        QDateEdit::mouseReleaseEvent(event);
    else
        event->accept();
}

void XLNDateEdit::paintEvent(QPaintEvent* event)
{
    QDateEdit::paintEvent(event);
    QPainter p(this);
    // The mark fills the strip that the style sheet's right padding keeps free of text. Its icon
    // gets 44 - 10 - 10 = 24 pixels of width.
    const QRect mark(width() - kDateEditMarkWidth, 0, kDateEditMarkWidth, height());
    p.setPen(Theme::color(QStringLiteral("separatorColor")));
    p.drawLine(mark.topLeft() + QPoint(0, 8), mark.bottomLeft() - QPoint(0, 8));
    Theme::image(QStringLiteral("dateImageView")).paint(&p, mark.adjusted(10, 12, -10, -12));
}
