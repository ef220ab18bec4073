#pragma once

#include <QDateEdit>
#include <QPointer>

class DatePickerViewController;
class QCalendarWidget;
class TopContainerViewController;

// A date for a finger: a framed field at least 48 px high showing the date, with a calendar mark on its
// right. A tap anywhere on it opens a calendar next to it whose days and month arrows are touch targets;
// a day picked there becomes the date and closes it, a tap outside closes it and changes nothing. A
// hardware keyboard still types the date into the field.
class XLNDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit XLNDateEdit(QWidget* parent = nullptr);

    // Opens the calendar (what a tap does); answers its popover, or the one already open.
    TopContainerViewController* openCalendar();
    // The calendar while it is open, else null.
    QCalendarWidget* openCalendarWidget() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool handlePress(Qt::MouseButton button);
    bool handleRelease(Qt::MouseButton button, const QPoint& position);
    void setPressed(bool pressed);
    void applyFieldStyle();

    QPointer<TopContainerViewController> m_popover;
    QPointer<DatePickerViewController> m_picker;
    bool m_pressed = false;
};
