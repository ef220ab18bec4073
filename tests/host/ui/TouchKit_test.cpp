/*
 * Covers the touch controls themselves: the guard against double taps, texts that shrink to fit,
 * the close mark, the date field with its picker, and the share sheet. Controls are placed in the
 * fixture's window, driven by made-up taps, by click() or by an emitted signal, and many are
 * measured against XLNMinimumTouchSize. The date picker opens inside a top container, so the date
 * tests find it through the field or the list of visible containers. They hold that container in a
 * QPointer, because it can be deleted as soon as a choice has been made and events run.
 */
#include "UiTestSupport.h"

#include "core/GlobalFormatters.h"
#include "core/SettingsBundle.h"
#include "core/Theme.h"
#include "ui/XLNDateEdit.h"
#include "ui/controls/DatePickerViewController.h"
#include "support/FitCheck.h"
#include "support/Taps.h"
#include "ui/controls/ShareSheetViewController.h"

#include <QCalendarWidget>
#include <QDir>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QFontMetrics>
#include <QPointer>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace {

using TouchKitTest = UiTest;

// Builds the event by hand so that the caller decides its timestamp, the value the double-tap test
// depends on. A release carries NoButton as its button state, because that state describes the
// buttons after the event. sendEvent delivers at once, so the event can live on the stack.
void sendMouse(QWidget* w, QEvent::Type type, quint64 timestamp)
{
    const QPointF at = QPointF(w->rect().center());
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(w, &event);
}

// The 40 ms between press and release exist only in the timestamps; nothing waits, so the test
// does not depend on the machine's speed.
void tapWithTimes(QWidget* w, quint64 at)
{
    sendMouse(w, QEvent::MouseButtonPress, at);
    sendMouse(w, QEvent::MouseButtonRelease, at + 40);
}

TEST_F(TouchKitTest, AButtonThatAppearsUnderTheFingerIgnoresTheSecondTapOfADoubleTap)
{
    // "End shift" is replaced in its place by "add cashier" when tapped, as on the start-up screen.
    auto* first = new XLNButton(window.get());
    auto* second = new XLNButton(window.get());
    first->setGeometry(100, 100, 200, 60);
    second->setGeometry(100, 100, 200, 60);
    second->hide();
    first->show();
    // The swap happens inside the first button's click, so the second button is already visible
    // under the same spot when the next press arrives.
    QObject::connect(first, &QPushButton::clicked, first, [&] {
        first->hide();
        second->show();
    });
    QSignalSpy secondClicked(second, &QPushButton::clicked);

    // Later than any release the application saw before (other tests tapped through the window).
    const quint64 t0 = XLNTapGuard::lastReleaseTimestamp() + 10000;
    tapWithTimes(first, t0);
    ASSERT_TRUE(second->isVisible());
    // The first tap's release is stamped t0 + 40, so this press follows it by 120 ms. The tap at
    // t0 + 2000 comes 1800 ms after the last release, which is stamped t0 + 200.
    tapWithTimes(second, t0 + 40 + 120); // the double tap's second half
    EXPECT_EQ(secondClicked.count(), 0);
    tapWithTimes(second, t0 + 2000); // a tap of its own, later
    EXPECT_EQ(secondClicked.count(), 1);
}

TEST_F(TouchKitTest, AmountsShrinkTheirFontToFitAndLongButtonTextsShrinkALittle)
{
    auto* amount = new XLNLabel(window.get());
    amount->applyThemeFontName(QStringLiteral("fontAmount"));
    amount->setText(QStringLiteral("12.345,67 €"));
    amount->setGeometry(0, 0, 160, 48);
    amount->show();
    EXPECT_TRUE(amount->adjustsFontSizeToFitWidth());
    // The fitted font is worked out from the text and the present width, while font() keeps the
    // full size. That is why the label can return to full size when it is made wider below.
    const QFont fitted = amount->fittedFont();
    EXPECT_LT(fitted.pointSizeF(), amount->font().pointSizeF());
    EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(amount->text()), amount->contentsRect().width());
    // With room to spare the amount keeps its size.
    amount->setGeometry(0, 0, 600, 48);
    EXPECT_EQ(amount->fittedFont(), amount->font());
    // The layout may squeeze the label below its text's width, never below the smallest size.
    EXPECT_LT(amount->minimumSizeHint().width(), QFontMetrics(amount->font()).horizontalAdvance(amount->text()));

    auto* button = new XLNButton(QStringLiteral("buttonCancel"), window.get());
    button->setText(QStringLiteral("Ολοκλήρωση κλεισίματος"));
    button->setGeometry(0, 100, 240, 56);
    button->show();
    const QFont buttonFont = button->fittedFont();
    // The text has 240 - 24 - 4 = 212 pixels to fit into, less than the button's whole width.
    EXPECT_LE(QFontMetrics(buttonFont).horizontalAdvance(button->text()), 240 - 2 * 12 - 4);
    // Asking for room uses the role's own font, so the layout is not talked into a smaller button.
    EXPECT_GE(button->sizeHint().width(), QFontMetrics(Theme::font(QStringLiteral("fontButton"))).horizontalAdvance(button->text()));
}

TEST_F(TouchKitTest, ButtonsHaveAFrameAPressedStateAndTheTouchMinimum)
{
    auto* button = new XLNButton(window.get());
    button->show();
    EXPECT_GE(button->minimumSize().width(), XLNMinimumTouchSize);
    EXPECT_GE(button->minimumSize().height(), XLNMinimumTouchSize);
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral(":pressed")));
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("border: 1px solid")));
    // Changing the style has to rebuild the style sheet, so the new background colour must turn up
    // in its text.
    button->applyButtonStyle(XLNButton::Destructive);
    EXPECT_TRUE(button->styleSheet().contains(Theme::cssColor(QStringLiteral("buttonDestructiveBackground"))));
}

TEST_F(TouchKitTest, DismissInTheBarIsAnXNeverTheWordClose)
{
    auto* vc = newFromXib<XLNViewController>();
    vc->setParent(window.get());
    // The title and the close item are set before the view is loaded, and the bar button is read
    // afterwards. Even with the word for closing as the title, the button may show only its icon;
    // the accessible name carries the words for a screen reader.
    vc->applyNavigationTitle(QStringLiteral("buttonClose"));
    vc->addNavigationItemType(XLNNavigationItem::Close);
    vc->loadViewIfNeeded();
    ASSERT_NE(vc->leftBarButton(), nullptr);
    EXPECT_TRUE(vc->leftBarButton()->text().isEmpty());
    EXPECT_FALSE(vc->leftBarButton()->icon().isNull());
    EXPECT_FALSE(vc->leftBarButton()->accessibleName().isEmpty());
    delete vc;
}

// A date is picked by finger: the field is a touch target, a tap on its text or its mark opens a calendar
// whose days and month arrows are touch targets; a picked day becomes the date, a tap outside changes nothing.
TEST_F(TouchKitTest, ADateIsPickedFromATouchCalendarOpenedByATapOnTheField)
{
    struct Case {
        const char* name;
        bool tapOnText; // else on the calendar mark at the right
        bool pick;      // else a tap outside the calendar
    };
    for (const Case& c : {Case{"text, pick", true, true}, Case{"mark, pick", false, true},
                          Case{"text, tap outside", true, false}}) {
        SCOPED_TRACE(c.name);
        auto* edit = new XLNDateEdit(window.get());
        edit->setDate(QDate(2026, 12, 15));
        edit->setGeometry(QRect(QPoint(40, 600), edit->sizeHint()));
        edit->show();
        GuiTestApplication::processEvents();
        EXPECT_GE(edit->height(), XLNMinimumTouchSize);
        EXPECT_GE(edit->width(), QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("15/12/2026")))
            << "the year is never cut";
        // Created after setDate, so the starting date is not counted as a change.
        QSignalSpy changed(edit, &QDateEdit::dateChanged);

        // The text of a QDateEdit belongs to a QLineEdit inside it, which receives the taps on the
        // text itself. The mark at the right belongs to the field, so that tap goes to the field,
        // 12 pixels in from its edge.
        QWidget* target = c.tapOnText ? static_cast<QWidget*>(edit->findChild<QLineEdit*>()) : edit;
        const QPoint at = c.tapOnText ? target->rect().center() : QPoint(edit->width() - 12, edit->height() / 2);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QCalendarWidget* calendar = edit->openCalendarWidget();
        ASSERT_NE(calendar, nullptr);
        GuiTestApplication::processEvents();
        for (auto* arrow : calendar->findChildren<QToolButton*>()) {
            if (arrow->isVisible() && arrow->objectName().contains(QStringLiteral("month"))) {
                EXPECT_GE(std::min(arrow->width(), arrow->height()), XLNMinimumTouchSize) << arrow->objectName().toStdString();
            }
        }
        auto* days = calendar->findChild<QTableView*>();
        ASSERT_NE(days, nullptr);
        // Row 2 and column 1 are a day cell whether or not the calendar shows its weekday row and
        // week number column.
        EXPECT_GE(days->columnWidth(1), XLNMinimumTouchSize);
        EXPECT_GE(days->rowHeight(2), XLNMinimumTouchSize);
        EXPECT_EQ(edit->openCalendar(), edit->openCalendar()) << "a second tap keeps the one calendar";

        // A dismissed popover deletes itself once the events are processed: it is looked at through a guard.
        QPointer<TopContainerViewController> popover = TopContainerViewController::visibleContainers().last();
        if (c.pick) {
            // Emitting the calendar's own signal stands for a finger on the day. Qt signals are
            // public, so a test can emit them from outside.
            emit calendar->clicked(QDate(2026, 12, 3));
            EXPECT_EQ(edit->date(), QDate(2026, 12, 3));
            EXPECT_EQ(changed.count(), 1);
        } else {
            // The dimmed area around the calendar takes the tap.
            QWidget* shown = popover->containerXLNViewController()->view();
            // Makes sure that (5, 5) really is outside the calendar; otherwise the tap below might
            // land on a key and say nothing about closing from outside.
            ASSERT_FALSE(QRect(shown->mapTo(popover, QPoint(0, 0)), shown->size()).contains(QPoint(5, 5)));
            QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_EQ(edit->date(), QDate(2026, 12, 15));
            EXPECT_EQ(changed.count(), 0);
        }
        // Either state will do: the popover is dismissed at once but deleted only when events run,
        // so it may or may not still exist here.
        EXPECT_TRUE(popover.isNull() || popover->isDismissed());
        EXPECT_EQ(edit->openCalendarWidget(), nullptr);
        delete edit;
        GuiTestApplication::processEvents();
    }
}

// A date years away is a few taps on large keys (the year, earlier years, a year, a month) and one on the day; every key
// of the picker is a finger's size, the picker grows with the screen, and a date outside the allowed range
// cannot be reached.
TEST_F(TouchKitTest, ADateYearsAwayIsPickedWithFewLargeTaps)
{
    for (const QSize& size : FitCheck::screenSizes()) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        auto* edit = new XLNDateEdit(window.get());
        edit->setDate(QDate(2026, 12, 15));
        // This limit falls in the middle of a year, so both a whole year, 2028, and single months,
        // July 2027 onwards, are out of reach in the checks below.
        edit->setMaximumDate(QDate(2027, 6, 30));
        edit->setGeometry(QRect(QPoint(40, 100), edit->sizeHint()));
        edit->show();
        GuiTestApplication::processEvents();
        ASSERT_TRUE(Taps::tap(edit));
        // The tap on the day dismisses the popover, which deletes itself as soon as the events are processed.
        QPointer<TopContainerViewController> popover = TopContainerViewController::visibleContainers().last();
        auto* picker = qobject_cast<DatePickerViewController*>(popover->containerXLNViewController());
        ASSERT_TRUE(picker);
        GuiTestApplication::processEvents();
        EXPECT_GE(picker->view()->width(), size.width() / 3) << "the picker grows with the screen";
        // The standalone form of the name is compared, because some languages, Greek among them,
        // inflect the month when it stands inside a date.
        EXPECT_EQ(picker->monthButton()->text(), GlobalFormatters::displayLocale().standaloneMonthName(12));
        EXPECT_EQ(picker->yearButton()->text(), QStringLiteral("2026"));

        struct Step {
            const char* name;
            // A function and not a button, because a tile may not exist until the tap before has
            // brought up its page. It is called only when its step is reached.
            std::function<XLNButton*()> key;
            DatePickerViewController::Page then;
        };
        // Starting from 2026, one step back on the years page has to bring up 2019; if it does
        // not, the missing tile ends the test at that step.
        const QList<Step> steps{
            {"year", [&] { return picker->yearButton(); }, DatePickerViewController::YearsPage},
            {"earlier years", [&] { return picker->previousButton(); }, DatePickerViewController::YearsPage},
            {"2019", [&] { return picker->yearTile(2019); }, DatePickerViewController::MonthsPage},
            {"March", [&] { return picker->monthTile(3); }, DatePickerViewController::DaysPage},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            XLNButton* key = step.key();
            ASSERT_TRUE(key);
            ASSERT_TRUE(Taps::tap(key));
            EXPECT_EQ(picker->shownPage(), step.then);
            for (XLNButton* shown : picker->view()->findChildren<XLNButton*>()) {
                if (shown->isVisible()) {
                    EXPECT_GE(std::min(shown->width(), shown->height()), XLNMinimumTouchSize)
                        << shown->objectName().toStdString();
                }
            }
            // Pictures are written only when the variable names a folder. The two-argument arg()
            // fills %1 and %2 in one go, and the window size then takes %3 and %4. A save that
            // fails does not fail the test.
            if (const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR"); !dir.isEmpty())
                window->grab().save(QStringLiteral("%1/date-picker-%2-%3x%4.png")
                                        .arg(dir, QString::fromLatin1(step.name))
                                        .arg(size.width())
                                        .arg(size.height()));
            const QStringList unreadable = FitCheck::unreadableTexts(picker->view());
            EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join('\n').toStdString();
        }
        EXPECT_EQ(picker->shownYear(), 2019);
        EXPECT_EQ(picker->shownMonth(), 3);
        auto* days = picker->calendarWidget()->findChild<QTableView*>();
        EXPECT_GE(days->rowHeight(3), XLNMinimumTouchSize);

        // Past the last allowed month nothing moves on.
        ASSERT_TRUE(Taps::tap(picker->yearButton()));
        // The picker stands at 2019 now, and one step forward has to bring the page that holds
        // both 2027 and 2028. That page contains the last allowed year, so the key for later years
        // is off as well.
        ASSERT_TRUE(Taps::tap(picker->nextButton()));
        ASSERT_TRUE(picker->yearTile(2028));
        EXPECT_FALSE(picker->yearTile(2028)->isEnabled());
        EXPECT_FALSE(picker->nextButton()->isEnabled());
        ASSERT_TRUE(Taps::tap(picker->yearTile(2027)));
        // With 30 June 2027 as the limit, June can be chosen and July cannot. Forward is off too,
        // since no month of 2028 is allowed.
        EXPECT_TRUE(picker->monthTile(6)->isEnabled());
        EXPECT_FALSE(picker->monthTile(7)->isEnabled());
        EXPECT_FALSE(picker->nextButton()->isEnabled());
        // On the months page this key goes back a single year, from 2027 to 2026, while on the
        // years page it turned a whole page.
        ASSERT_TRUE(Taps::tap(picker->previousButton()));
        EXPECT_EQ(picker->shownYear(), 2026);
        ASSERT_TRUE(Taps::tap(picker->monthTile(3)));

        // Only the day number is given; month and year come from the page shown, March 2026, which
        // makes 17 March 2026.
        ASSERT_TRUE(Taps::tapCalendarDay(picker->calendarWidget(), 17));
        EXPECT_EQ(edit->date(), QDate(2026, 3, 17));
        EXPECT_TRUE(popover.isNull() || popover->isDismissed());
        delete edit;
        GuiTestApplication::processEvents();
    }
}

TEST_F(TouchKitTest, ShareSheetListsTheDocumentsAndTheSettingsFolderAndAnswersTheChosenOne)
{
    // Sends Qt's standard data and configuration locations to test folders; the switch holds for
    // the whole process.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir named;
    SettingsBundle::writeToSettingsValueForKey(named.path(), QStringLiteral("shareFolder"));
    // Only the two ends of the list are fixed, Documents first and the folder from the settings
    // last; others may stand between them.
    const QList<ShareDestination> destinations = ShareSheetViewController::shareDestinations();
    ASSERT_GE(destinations.size(), 2);
    EXPECT_EQ(destinations.first().kind, ShareDestination::Documents);
    EXPECT_EQ(destinations.last().kind, ShareDestination::SettingsFolder);
    // Compared in cleaned form, because the destination holds the cleaned path and not the text
    // written to the settings.
    EXPECT_EQ(destinations.last().folder, QDir::cleanPath(named.path()));

    auto host = newFromXib<XLNViewController>();
    host->setParent(window.get());
    QString chosen;
    auto* sheet = ShareSheetViewController::presentFromViewController(host, [&](const QString& f) { chosen = f; });
    QPointer<ShareSheetViewController> guard(sheet);
    ASSERT_EQ(sheet->destinations().size(), destinations.size());
    // The buttons are named by their position in the list, counted from zero: with three
    // destinations the last one is shareDestination2.
    auto* button = sheet->findChild<XLNButton*>(QStringLiteral("shareDestination%1").arg(destinations.size() - 1));
    ASSERT_NE(button, nullptr);
    EXPECT_GE(button->height(), XLNMinimumTouchSize);
    button->click();
    GuiTestApplication::processEvents();
    EXPECT_EQ(chosen, QDir::cleanPath(named.path()));
    EXPECT_TRUE(guard.isNull());

    // The X closes the sheet choosing nothing.
    chosen.clear();
    auto* again = ShareSheetViewController::presentFromViewController(host, [&](const QString& f) { chosen = f; });
    again->closeVC();
    GuiTestApplication::processEvents();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());
    // The temporary folder is deleted when the test ends, so the setting goes too; a later test
    // would otherwise be offered a folder that no longer exists.
    SettingsBundle::removeSettingsValueForKey(QStringLiteral("shareFolder"));
}

} // namespace
