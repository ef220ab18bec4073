#include "ui/controls/DatePickerViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Theme.h"
#include "ui/TopContainerViewController.h"

#include <QCalendarWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

DatePickerViewController::DatePickerViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_calendar(new QCalendarWidget(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_calendar);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setSelectedDate(QDate::currentDate());
    XLNTheme::applyThemeFontName(m_calendar, QStringLiteral("fontBody"));
    // The month bar in the colours of the screens' bars.
    m_calendar->setStyleSheet(
        QStringLiteral("QWidget#qt_calendar_navigationbar { background: %1; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; }"
                       "QCalendarWidget QAbstractItemView { selection-background-color: %1; selection-color: %2; }")
            .arg(Theme::cssColor(QStringLiteral("navigationBarBackgroundColor")),
                 Theme::cssColor(QStringLiteral("navigationBarTextColor"))));
    // The month arrows and every day are fingers' targets.
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        if (auto* arrow = m_calendar->findChild<QToolButton*>(QLatin1String(name))) {
            arrow->setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
            arrow->setIconSize(QSize(28, 28));
        }
    }
    if (auto* days = m_calendar->findChild<QTableView*>())
        days->setMinimumSize(7 * XLNMinimumTouchSize, 7 * XLNMinimumTouchSize);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePickerViewController::chooseDate);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePickerViewController::chooseDate);
}

void DatePickerViewController::setSelectedDate(const QDate& date)
{
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
}

QDate DatePickerViewController::selectedDate() const
{
    return m_calendar->selectedDate();
}

void DatePickerViewController::setMinimumDate(const QDate& date)
{
    if (date.isValid())
        m_calendar->setMinimumDate(date);
}

void DatePickerViewController::setMaximumDate(const QDate& date)
{
    if (date.isValid())
        m_calendar->setMaximumDate(date);
}

void DatePickerViewController::chooseDate(const QDate& date)
{
    if (!date.isValid())
        return;
    // The answer first: it may refuse the day, and the field then shows its own value again.
    const auto answer = m_answer;
    m_answer = nullptr;
    if (answer)
        answer(date);
    didCloseButtonTapped(nullptr);
}

void DatePickerViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // Month and day names in the user's language.
    m_calendar->setLocale(GlobalFormatters::displayLocale());
}

TopContainerViewController* DatePickerViewController::presentAsPopoverFromView(QWidget* anchor)
{
    const QSize size = m_calendar->sizeHint().expandedTo(QSize(7 * XLNMinimumTouchSize, 8 * XLNMinimumTouchSize))
                       + QSize(16, 16);
    return TopContainerViewController::presentPopoverVCFromViewWithSize(this, anchor, size.expandedTo(QSize(440, 400)));
}
