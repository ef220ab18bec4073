/*
 * Lets the user pick a day by driving one QCalendarWidget from large keys and tiles. The calendar
 * holds the chosen day, the month and year on show and the allowed range, while m_pages says which
 * page is up and m_firstYearShown where the page of years begins. Keys and tiles change one of
 * these, and refreshBar then derives captions, enabled keys, faded days and highlighted tiles from
 * them again. A chosen day leaves through chooseDate, which checks the range, hands the day to the
 * stored answer and closes. Taps on days out of range are caught by the event filter and explained
 * instead.
 */
#include "ui/controls/DatePickerViewController.h"

#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Smallest width and height of a key; the month and year tiles get it too, since barKey makes them
// as well.
constexpr int kBarKey = 56;
// Fills the years page as four rows of three tiles, and is also how many years one step moves it.
constexpr int kYearsPerPage = 12;

// Keys take no keyboard focus, so tapping one leaves the focus where it was. The text may stay
// empty here when refreshBar or applyLanguage fills it in.
XLNButton* barKey(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* key = new XLNButton(parent);
    key->setObjectName(name);
    key->applyButtonStyle(XLNButton::Secondary);
    key->setText(text);
    key->setMinimumSize(kBarKey, kBarKey);
    key->setFocusPolicy(Qt::NoFocus);
    return key;
}

} // namespace

DatePickerViewController::DatePickerViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_calendar(new QCalendarWidget(view()))
    , m_pages(new QStackedWidget(view()))
    , m_previousButton(barKey(view(), QStringLiteral("datePickerPrevious"), QStringLiteral("‹")))
    , m_nextButton(barKey(view(), QStringLiteral("datePickerNext"), QStringLiteral("›")))
    , m_monthButton(barKey(view(), QStringLiteral("datePickerMonth")))
    , m_yearButton(barKey(view(), QStringLiteral("datePickerYear")))
    , m_todayButton(barKey(view(), QStringLiteral("datePickerToday")))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addWidget(m_previousButton);
    // The month gets three parts of the spare width to the year's two, as month names are longer
    // than four digits.
    bar->addWidget(m_monthButton, 3);
    bar->addWidget(m_yearButton, 2);
    bar->addWidget(m_nextButton);
    layout->addLayout(bar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_todayButton);

    // The calendar's own bar (small arrows, a menu and a spin box for the year) gives way to the large keys.
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setGridVisible(false);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setSelectedDate(GlobalMethods::now().date());
    XLNTheme::applyThemeFontName(m_calendar, QStringLiteral("fontBody"));
    // The table is an inner child of QCalendarWidget, not part of its public interface, hence the
    // search and the null check. It needs seven columns for the weekdays and seven rows: one of
    // day names and six of weeks.
    if (auto* days = m_calendar->findChild<QTableView*>()) {
        days->setMinimumSize(7 * XLNMinimumTouchSize, 7 * XLNMinimumTouchSize);
        days->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        days->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // The calendar ignores a tap on a day out of range: it is heard here to say why.
        days->viewport()->installEventFilter(this);
    }
    // The pages must be added in the order of the Page values, because showPage and shownPage use
    // the enum directly as the stack's index.
    m_pages->addWidget(m_calendar);

    auto* months = new QWidget(m_pages);
    auto* monthGrid = new QGridLayout(months);
    monthGrid->setContentsMargins(0, 0, 0, 0);
    monthGrid->setSpacing(8);
    for (int m = 1; m <= 12; ++m) {
        XLNButton* tile = barKey(months, QStringLiteral("datePickerMonth%1").arg(m));
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Two columns: the longest month's name reads whole at the button's size in every language.
        monthGrid->addWidget(tile, (m - 1) / 2, (m - 1) % 2);
        // Tapping the month already shown changes nothing in the calendar, so no page signal can
        // be relied on; showPage refreshes the bar in either case.
        connect(tile, &QPushButton::clicked, this, [this, m] {
            m_calendar->setCurrentPage(shownYear(), m);
            showPage(DaysPage);
        });
        // Stored in month order, so month m is found at index m - 1 by monthTile and
        // refreshMonths.
        m_monthTiles << tile;
    }
    m_pages->addWidget(months);

    auto* years = new QWidget(m_pages);
    auto* yearGrid = new QGridLayout(years);
    yearGrid->setContentsMargins(0, 0, 0, 0);
    yearGrid->setSpacing(8);
    // A year tile stands for a position, not a fixed year: its year is worked out at the tap from
    // m_firstYearShown, so the same twelve tiles serve every page of years.
    for (int i = 0; i < kYearsPerPage; ++i) {
        XLNButton* tile = barKey(years, QStringLiteral("datePickerYearTile%1").arg(i));
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        yearGrid->addWidget(tile, i / 3, i % 3);
        connect(tile, &QPushButton::clicked, this, [this, i] {
            // A year leads on to its months: the day is most often in another month of it.
            m_calendar->setCurrentPage(m_firstYearShown + i, shownMonth());
            showPage(MonthsPage);
        });
        m_yearTiles << tile;
    }
    m_pages->addWidget(years);

    connect(m_previousButton, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { step(1); });
    connect(m_monthButton, &QPushButton::clicked, this,
            [this] { showPage(shownPage() == MonthsPage ? DaysPage : MonthsPage); });
    connect(m_yearButton, &QPushButton::clicked, this, [this] {
        // Puts the shown year sixth on the page: for 2024 the first is 2024 - 6 + 1 = 2019 and the
        // page runs to 2030. It has to be set before showPage, whose refresh writes the tiles from
        // it.
        m_firstYearShown = shownYear() - kYearsPerPage / 2 + 1;
        showPage(shownPage() == YearsPage ? DaysPage : YearsPage);
    });
    // Today takes the same path as a tapped day, range check included.
    connect(m_todayButton, &QPushButton::clicked, this, [this] { chooseDate(GlobalMethods::now().date()); });
    // Also covers month changes the calendar makes by itself, which pass through none of the keys
    // here.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this] { refreshBar(); });
    // A double click or the Enter key arrives as activated, a plain click as clicked. Both may
    // come for one day, and chooseDate gives the answer only once.
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePickerViewController::chooseDate);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePickerViewController::chooseDate);
    refreshBar();
}

// The page is set from the date read back from the calendar, so it also fits when an invalid
// argument was replaced by today.
void DatePickerViewController::setSelectedDate(const QDate& date)
{
    m_calendar->setSelectedDate(date.isValid() ? date : GlobalMethods::now().date());
    m_calendar->setCurrentPage(m_calendar->selectedDate().year(), m_calendar->selectedDate().month());
    refreshBar();
}

QDate DatePickerViewController::selectedDate() const
{
    return m_calendar->selectedDate();
}

// An invalid date leaves the calendar's present limit in force. A valid one can move the selected
// day, and the other limit too if the two would cross, so the bar is refreshed afterwards.
void DatePickerViewController::setMinimumDate(const QDate& date)
{
    if (date.isValid())
        m_calendar->setMinimumDate(date);
    refreshBar();
}

void DatePickerViewController::setMaximumDate(const QDate& date)
{
    if (date.isValid())
        m_calendar->setMaximumDate(date);
    refreshBar();
}

DatePickerViewController::Page DatePickerViewController::shownPage() const
{
    return static_cast<Page>(m_pages->currentIndex());
}

int DatePickerViewController::shownMonth() const
{
    return m_calendar->monthShown();
}

int DatePickerViewController::shownYear() const
{
    return m_calendar->yearShown();
}

XLNButton* DatePickerViewController::monthTile(int month) const
{
    return month >= 1 && month <= 12 ? m_monthTiles.at(month - 1) : nullptr;
}

// With 2019 as the first year shown, 2024 is tile 5, while 2018 (-1) and 2031 (12) fall outside
// and give null.
XLNButton* DatePickerViewController::yearTile(int year) const
{
    const int i = year - m_firstYearShown;
    return i >= 0 && i < m_yearTiles.size() ? m_yearTiles.at(i) : nullptr;
}

// The page is switched before the refresh, because the arrow keys are enabled by the rules of the
// page that is up.
void DatePickerViewController::showPage(Page page)
{
    m_pages->setCurrentIndex(page);
    refreshBar();
}

// One step is a month, a year or twelve years, depending on the page.
void DatePickerViewController::step(int direction)
{
    switch (shownPage()) {
    case DaysPage:
        if (direction < 0)
            m_calendar->showPreviousMonth();
        else
            m_calendar->showNextMonth();
        break;
    case MonthsPage:
        // The month is kept while the year moves, so the highlighted month tile stays the same.
        m_calendar->setCurrentPage(shownYear() + direction, shownMonth());
        break;
    case YearsPage:
        // Only the window of years moves; the calendar keeps its month until a tile is tapped. No
        // signal comes from it here, so the refresh at the end is what redraws the tiles.
        m_firstYearShown += direction * kYearsPerPage;
        break;
    }
    refreshBar();
}

// A month counts as soon as one of its days is allowed. With a minimum of 15 March, March passes
// because its last day, the 31st, is not before the 15th, while February fails.
bool DatePickerViewController::monthInRange(int year, int month) const
{
    const QDate first(year, month, 1);
    // Adding a month and taking a day off gives the last day whatever the month's length, leap
    // years included.
    return first.addMonths(1).addDays(-1) >= m_calendar->minimumDate() && first <= m_calendar->maximumDate();
}

// Brings everything outside the calendar in line with it, hidden pages too, so a page is already
// right when it opens. It never changes the month on show, so it can run from currentPageChanged
// without setting that signal off again.
void DatePickerViewController::refreshBar()
{
    const QLocale locale = GlobalFormatters::displayLocale();
    m_monthButton->setText(locale.standaloneMonthName(shownMonth(), QLocale::LongFormat));
    m_yearButton->setText(QString::number(shownYear()));
    const QDate first(shownYear(), shownMonth(), 1);
    switch (shownPage()) {
    case DaysPage:
        // There is something earlier to show only if the month starts after the minimum. With a
        // minimum of 10 March, April can still go back to March, but March, starting on the 1st,
        // cannot go further.
        m_previousButton->setEnabled(first > m_calendar->minimumDate());
        // The next month opens if its first day is allowed, so a maximum of 1 April still lets
        // March step forward.
        m_nextButton->setEnabled(first.addMonths(1) <= m_calendar->maximumDate());
        break;
    case MonthsPage:
        m_previousButton->setEnabled(shownYear() > m_calendar->minimumDate().year());
        m_nextButton->setEnabled(shownYear() < m_calendar->maximumDate().year());
        break;
    case YearsPage:
        // On a page from 2019 to 2030, a minimum in 2019 stops the step back, and the step forward
        // needs a maximum in 2031 or later.
        m_previousButton->setEnabled(m_firstYearShown > m_calendar->minimumDate().year());
        m_nextButton->setEnabled(m_firstYearShown + kYearsPerPage <= m_calendar->maximumDate().year());
        break;
    }
    const QDate today = GlobalMethods::now().date();
    // Disabled for the same dates chooseDate would refuse, so the key is not left looking usable
    // without effect.
    m_todayButton->setEnabled(today >= m_calendar->minimumDate() && today <= m_calendar->maximumDate());
    fadeDaysOutOfRange();
    refreshMonths();
    refreshYears();
}

// Formats belong to dates, not to cells, and outlast a change of month or limits. Setting one for
// the null date clears them all, without which days faded under an earlier limit would stay faded.
void DatePickerViewController::fadeDaysOutOfRange()
{
    // The calendar alone draws a day it will not take like the others: the days shown (six weeks around
    // the month) out of range are drawn faded.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat faded;
    faded.setForeground(Theme::color(QStringLiteral("datePickerFadedDayTextColor")));
    const QDate first(shownYear(), shownMonth(), 1);
    // Covers 50 days, from a week before the first to 42 days after it, which takes in the 42
    // cells of the grid on whichever weekday the month begins.
    for (QDate day = first.addDays(-7); day <= first.addDays(42); day = day.addDays(1)) {
        if (day < m_calendar->minimumDate() || day > m_calendar->maximumDate())
            m_calendar->setDateTextFormat(day, faded);
    }
}

// Answers from the format put on the date, not from the limits, so it holds just for the weeks
// painted around the shown month.
bool DatePickerViewController::isDayFaded(const QDate& date) const
{
    return m_calendar->dateTextFormat(date).foreground().color() == Theme::color(QStringLiteral("datePickerFadedDayTextColor"));
}

QDate DatePickerViewController::dateOfCell(const QModelIndex& cell) const
{
    // A header cell holds a day's name, which converts to 0 and so yields an invalid date.
    const int day = cell.isValid() ? cell.data(Qt::DisplayRole).toInt() : 0;
    if (day <= 0)
        return {};
    // Six weeks around the shown month: a high day in the first two weeks is the month before, a low one in
    // the last two the month after.
    const int firstWeekRow = m_calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    // Row 0 holds the day names when they are shown, so the first week is row 1 and counts as week
    // 0.
    const int week = cell.row() - firstWeekRow;
    // In weeks 0 and 1 the shown month gets no further than day 14, and in weeks 4 and 5 it is
    // past 20, so 15 separates it from its neighbours. With April shown, a 30 in week 0 is 30
    // March and a 4 in week 5 is 4 May. Adding months also carries the year across January and
    // December.
    QDate month(shownYear(), shownMonth(), 1);
    if (week < 2 && day > 15)
        month = month.addMonths(-1);
    else if (week > 3 && day < 15)
        month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
}

bool DatePickerViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* days = m_calendar->findChild<QTableView*>();
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (days && watched == days->viewport() && mouse->button() == Qt::LeftButton) {
            // The watched object is the viewport, so the mouse position is already in the
            // coordinates indexAt expects.
            const QDate date = dateOfCell(days->indexAt(mouse->position().toPoint()));
            // Days within the range are left to the calendar, whose own signals lead to
            // chooseDate.
            if (date.isValid() && (date < m_calendar->minimumDate() || date > m_calendar->maximumDate())) {
                // After the tap is over: the word is a sheet over the calendar.
                QMetaObject::invokeMethod(this, [this, date] { sayWhyDayIsFaded(date); }, Qt::QueuedConnection);
            }
        }
    }
    // The event is passed on, not swallowed, so the calendar still handles the release itself.
    return XLNViewController::eventFilter(watched, event);
}

// Expects a date outside the range: whatever is not after the maximum is reported as before the
// minimum.
void DatePickerViewController::sayWhyDayIsFaded(const QDate& date)
{
    const QDate last = m_calendar->maximumDate();
    const QDate first = m_calendar->minimumDate();
    const QLocale locale = GlobalFormatters::displayLocale();
    QString message;
    if (date > last)
        message = last == GlobalMethods::now().date() ? tr_(QStringLiteral("alertMessageDayAfterToday"))
                                               : tr_(QStringLiteral("alertMessageDayAfter")).arg(locale.toString(last, QLocale::ShortFormat));
    else
        message = tr_(QStringLiteral("alertMessageDayBefore")).arg(locale.toString(first, QLocale::ShortFormat));
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"), message,
                                      this);
}

void DatePickerViewController::refreshMonths()
{
    const QLocale locale = GlobalFormatters::displayLocale();
    for (int m = 1; m <= 12; ++m) {
        XLNButton* tile = m_monthTiles.at(m - 1);
        // The standalone form is the name as it reads without a day beside it, which differs in
        // some languages.
        tile->setText(locale.standaloneMonthName(m, QLocale::LongFormat));
        tile->setEnabled(monthInRange(shownYear(), m));
        // The highlight follows the month on show, which need not be the month of the selected
        // day.
        tile->applyButtonStyle(m == shownMonth() ? XLNButton::Primary : XLNButton::Secondary);
    }
}

void DatePickerViewController::refreshYears()
{
    for (int i = 0; i < m_yearTiles.size(); ++i) {
        const int year = m_firstYearShown + i;
        XLNButton* tile = m_yearTiles.at(i);
        tile->setText(QString::number(year));
        // Compares years alone, so a year only partly in range stays open and its months are then
        // sorted out by monthInRange.
        tile->setEnabled(year >= m_calendar->minimumDate().year() && year <= m_calendar->maximumDate().year());
        tile->applyButtonStyle(year == shownYear() ? XLNButton::Primary : XLNButton::Secondary);
    }
}

void DatePickerViewController::chooseDate(const QDate& date)
{
    if (!date.isValid() || date < m_calendar->minimumDate() || date > m_calendar->maximumDate())
        return;
    // The answer first: it may refuse the day, and the field then shows its own value again.
    const auto answer = m_answer;
    // Cleared before the call, so an answer serves one choice and setOnDateChosen is needed again
    // for the next. The local copy keeps the function alive while it runs, and a new answer set
    // from inside it is not wiped.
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
    m_todayButton->applyTranslationKey(QStringLiteral("labelToday"));
    // The month names are plain text, not translation keys, so they must be written again in the
    // new language.
    refreshBar();
}

void DatePickerViewController::applySkin()
{
    XLNViewController::applySkin();
    // The chosen day in the colours of the screens' bars.
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QAbstractItemView { selection-background-color: %1; selection-color: %2; }")
            .arg(Theme::cssColor(QStringLiteral("navigationBarBackgroundColor")),
                 Theme::cssColor(QStringLiteral("navigationBarTextColor"))));
}

TopContainerViewController* DatePickerViewController::presentAsPopoverFromView(QWidget* anchor)
{
    // A sheet that grows with the screen: days a finger hits without care on 1024x768, larger on 1920x1080.
    const QSize screen = anchor && anchor->window() ? anchor->window()->size() : QSize(1024, 768);
    // The size follows the anchor's window within fixed bounds: 1024x768 gives 460x552, while
    // 1920x1080 gives 700x777, its width cut from 864.
    const QSize size(std::clamp(int(screen.width() * 0.45), 460, 700),
                     std::clamp(int(screen.height() * 0.72), 540, 780));
    return TopContainerViewController::presentPopoverVCFromViewWithSize(this, anchor, size);
}
