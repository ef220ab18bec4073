#pragma once

#include "ui/XLNViewController.h"

#include <QDate>

#include <functional>

class QCalendarWidget;
class QModelIndex;
class QStackedWidget;
class TopContainerViewController;

// A day chosen by a finger, shown as a large sheet beside the field that asked: a bar of large keys (the
// previous and next month, the month's name and the year) over the month's days. The month's name opens
// the twelve months and the year a page of years as large tiles, so a date years away is three taps, not
// a run of small arrows. A tap on a day (or on Today) answers with it and closes; a tap outside closes
// without an answer. Every date field of the till opens this one picker.
class DatePickerViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit DatePickerViewController(QWidget* parent = nullptr);

    enum Page { DaysPage = 0, MonthsPage = 1, YearsPage = 2 };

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
    Page shownPage() const;
    // The month and year whose days are shown.
    int shownMonth() const;
    int shownYear() const;
    XLNButton* previousButton() const { return m_previousButton; }
    XLNButton* nextButton() const { return m_nextButton; }
    XLNButton* monthButton() const { return m_monthButton; }
    XLNButton* yearButton() const { return m_yearButton; }
    XLNButton* todayButton() const { return m_todayButton; }
    // The tile of a month (1 to 12) on the months page, of a year on the years page (null when not shown).
    XLNButton* monthTile(int month) const;
    XLNButton* yearTile(int year) const;
    // Whether a day of the shown weeks is drawn faded (out of the range it takes).
    bool isDayFaded(const QDate& date) const;
    // The day a cell of the calendar's grid shows (invalid for a header cell).
    QDate dateOfCell(const QModelIndex& cell) const;

    void applyLanguage() override;
    void applySkin() override;
    TopContainerViewController* presentAsPopoverFromView(QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(Page page);
    // A faded day tapped: why it cannot be chosen.
    void sayWhyDayIsFaded(const QDate& date);
    void step(int direction);
    void refreshBar();
    void fadeDaysOutOfRange();
    void refreshMonths();
    void refreshYears();
    bool monthInRange(int year, int month) const;

    QCalendarWidget* m_calendar;
    QStackedWidget* m_pages;
    XLNButton* m_previousButton;
    XLNButton* m_nextButton;
    XLNButton* m_monthButton;
    XLNButton* m_yearButton;
    XLNButton* m_todayButton;
    QList<XLNButton*> m_monthTiles;
    QList<XLNButton*> m_yearTiles;
    int m_firstYearShown = 0;
    std::function<void(const QDate&)> m_answer;
};
