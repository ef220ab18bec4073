#pragma once

#include "ui/XLNViewController.h"

#include <QDate>

#include <functional>

class QCalendarWidget;
class TopContainerViewController;

// A month calendar for choosing one day, shown as a popover beside the field that asked. A tap on a day
// answers with it and closes; a tap outside closes without an answer.
class DatePickerViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit DatePickerViewController(QWidget* parent = nullptr);

    // The day shown chosen when the calendar opens (today when invalid).
    void setSelectedDate(const QDate& date);
    QDate selectedDate() const;
    // Days before / after these cannot be tapped (no limit when invalid).
    void setMinimumDate(const QDate& date);
    void setMaximumDate(const QDate& date);
    void setOnDateChosen(std::function<void(const QDate&)> answer) { m_answer = std::move(answer); }

    // A tap on a day: answers and closes.
    void chooseDate(const QDate& date);
    QCalendarWidget* calendarWidget() const { return m_calendar; }

    void applyLanguage() override;
    TopContainerViewController* presentAsPopoverFromView(QWidget* anchor);

private:
    QCalendarWidget* m_calendar;
    std::function<void(const QDate&)> m_answer;
};
