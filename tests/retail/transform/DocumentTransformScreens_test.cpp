/*
 * Walks the transformation screens as a cashier would: choose a rule and a period, tick the
 * documents found, and watch the batch turn them into invoices. Screens are shown as the root of a
 * real navigation stack, and the tests answer alerts, tap rows and read cells, then check the
 * database for the outcome. Work done in the background reports through signals, so the tests set
 * a spy before the action and keep the event loop turning until the signal arrives. The fixture
 * also counts the notification by which a closed batch screen tells others that there are new
 * documents.
 */
#include "TransformFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "concurrent/BackgroundWork.h"
#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "records/DocumentRelative.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/transform/ui/DocumentTransformCompletionTableViewCell.h"
#include "retail/transform/ui/DocumentTransformCompletionViewController.h"
#include "retail/transform/ui/DocumentTransformDetailViewController.h"
#include "retail/transform/ui/DocumentTransformSelectionViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/DatePickerViewController.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/EditTableViewItem.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QTest>
#include <QSignalSpy>

namespace {

using Cell = DocumentTransformCompletionTableViewCell;

// Adds to TransformTest a navigation stack, a counter of posted store notifications and helpers to
// build and await the batch screen. At most one stack is kept at a time, in navigation.
class TransformScreensTest : public TransformTest {
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        Language::setCurrentLanguage(QStringLiteral("en"));
        // The default notification center outlives the test, and the callback writes to this
        // fixture, so TearDown has to remove the observer again.
        NotificationCenter::defaultCenter().addObserver(&observer, kDocumentTransformStoreNotification,
                                                        [this](const Notification&) { ++posted; });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&observer);
        // The stack goes while the window it was built on still exists, before the base fixture is
        // torn down. Tests that delete it themselves set the pointer to null, which makes this
        // delete do nothing.
        delete navigation;
        navigation = nullptr;
        TransformTest::TearDown();
    }
    // Shows a screen as the root of a navigation stack over the window.
    template <class T>
    T* show(T* screen)
    {
        // An earlier stack is not deleted here, so a test that shows several screens in turn
        // deletes navigation and sets it to null between them.
        navigation = new XLNNavigationController(screen, window.get());
        navigation->resize(window->size());
        navigation->show();
        // Lets the events of the showing run, so the caller gets a screen that has already reacted
        // to being shown.
        GuiTestApplication::processEvents();
        return screen;
    }
    DocumentTransformCompletionViewController* batchScreen(const QList<std::shared_ptr<Dt>>& sources)
    {
        // The documents are loaded before the screen is shown, because showing it starts the
        // batch.
        auto* screen = newViewController<DocumentTransformCompletionViewController>();
        screen->loadToBeTransfromedDtModels(sources, "TPY");
        return screen;
    }
    // Until the batch of this showing has ended.
    static void waitFinished(DocumentTransformCompletionViewController* screen)
    {
        // Checks again and again while events are processed, so results sent to the GUI thread can
        // arrive during the wait.
        QTRY_VERIFY(!screen->batch()->isRunning());
    }

    QObject observer;
    // Counts across the whole test, so a test can prove that two runs on one screen lead to a
    // single notification.
    int posted = 0;
    XLNNavigationController* navigation = nullptr;
};

} // namespace

TEST_F(TransformScreensTest, TheBatchRunsBehindTheProgressAlertAndMarksEachRow)
{
    const auto sources = deliveryNotes({"C0001", "C0004", "C0001"});
    auto* screen = batchScreen(sources);
    QSignalSpy finished(screen, &DocumentTransformCompletionViewController::transformationsFinished);
    show(screen);
    // Read straight after the showing, without a wait: the progress alert has to be up as soon as
    // the batch screen is.
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "labelTransformation");
    EXPECT_EQ(alerts.first().kind, int(AlertControllerMethods::KindWithCancel));
    QTRY_VERIFY(finished.size() == 1);
    // The alert may go a little after the end signal, so its closing is awaited on its own and
    // with a longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(AlertControllerMethods::visibleAlerts().isEmpty(), 60000);
    for (int row = 0; row < 3; ++row) {
        Cell* cell = screen->cellForRow(row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->tradecodeFromLabel()->text(), sources.at(row)->tradecode());
        EXPECT_FALSE(cell->tradecodeToLabel()->text().isEmpty());
        // The target number must differ from the source number; a label filled from the wrong
        // document would pass the check for text alone.
        EXPECT_NE(cell->tradecodeToLabel()->text(), cell->tradecodeFromLabel()->text());
        EXPECT_EQ(Cell::shownState(cell->transformationImageView()), std::optional<int>(Cell::StateDone)) << row;
        // Nothing prints (no print setup): the document stays unprinted and says so.
        EXPECT_EQ(Cell::shownState(cell->printedImageView()), std::optional<int>(Cell::StateFailed)) << row;
        // An empty state means the row shows neither done nor failed for this step, unlike the
        // printed mark above.
        EXPECT_EQ(Cell::shownState(cell->myDataAuthenticatedImageView()), std::nullopt) << row;
    }
    // A row drawn again shows the same.
    screen->completionTableView()->reloadData();
    EXPECT_EQ(Cell::shownState(screen->cellForRow(1)->transformationImageView()), std::optional<int>(Cell::StateDone));

    screen->didCloseButtonTapped(nullptr);
    // The notification is tied to closing the screen and comes once, not once for each of the
    // three documents.
    EXPECT_EQ(posted, 1);
}

TEST_F(TransformScreensTest, CancelOnTheAlertStopsAfterTheDocumentUnderWayAndShowingAgainDoesTheRest)
{
    const auto sources = deliveryNotes({"C0001", "C0004", "C0001", "C0004", "C0001"});
    auto* screen = batchScreen(sources);
    // The third document waits until the cancel was tapped.
    QSemaphore cancelled;
    std::atomic<int> made{0};
    screen->batch()->setTransactionFactory([&] {
        // Only the third call waits. The counter goes on to 4 and 5 when the screen is shown
        // again, so that run does not block.
        if (++made == 3)
            cancelled.acquire();
        return std::make_shared<SalesTransactionObject>();
    });
    QSignalSpy rows(screen->batch(), &DocumentTransformBatch::willTransformRow);
    QSignalSpy finished(screen, &DocumentTransformCompletionViewController::transformationsFinished);
    show(screen);
    // The signal for the third row shows that this document is under way, so the cancel cannot hit
    // an earlier one.
    QTRY_VERIFY(rows.size() >= 3);
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionCancel));
    // Released only after the cancel was accepted; the third document now finishes and the fourth
    // is never begun in this run.
    cancelled.release();
    QTRY_VERIFY(finished.size() == 1);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 3);
    EXPECT_EQ(Cell::shownState(screen->cellForRow(2)->transformationImageView()), std::optional<int>(Cell::StateDone));
    for (int row : {3, 4}) {
        // Rows not reached keep their source number but show no state and no target number, so
        // they cannot be taken for failed ones.
        EXPECT_EQ(Cell::shownState(screen->cellForRow(row)->transformationImageView()), std::nullopt) << row;
        EXPECT_TRUE(screen->cellForRow(row)->tradecodeToLabel()->text().isEmpty()) << row;
        EXPECT_FALSE(screen->cellForRow(row)->tradecodeFromLabel()->text().isEmpty()) << row;
    }

    // Shown again: the alert starts over and only 4 and 5 are transformed.
    finished.clear();
    // Hiding and showing the same screen keeps its batch and the results in it, which is why the
    // first three are not made a second time.
    screen->hide();
    GuiTestApplication::processEvents();
    screen->show();
    QTRY_VERIFY(finished.size() == 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 5);
    screen->didCloseButtonTapped(nullptr);
    EXPECT_EQ(posted, 1);
}

TEST_F(TransformScreensTest, WhenEveryDocumentFailsClosingTellsNobody)
{
    const auto sources = deliveryNotes({"C0001", "C0004"});
    db->exec("DELETE FROM document_sequence WHERE doccode = 'TPY'");
    // Drops cached records so that the deleted sequence is really missing when the documents ask
    // for a number.
    PersistentRecord::uncacheAllModels();
    auto* screen = batchScreen(sources);
    QSignalSpy finished(screen, &DocumentTransformCompletionViewController::transformationsFinished);
    show(screen);
    QTRY_VERIFY(finished.size() == 1);
    for (int row : {0, 1})
        EXPECT_EQ(Cell::shownState(screen->cellForRow(row)->transformationImageView()),
                  std::optional<int>(Cell::StateFailed));
    screen->didCloseButtonTapped(nullptr);
    // With no finished document there is no news for other screens, so closing stays silent. The
    // test for a successful batch expects one notification at the same point.
    EXPECT_EQ(posted, 0);
}

TEST_F(TransformScreensTest, OneRulePresetsTheLastThirtyDaysAndRefusesDatesAfterToday)
{
    auto* screen = show(newViewController<DocumentTransformSelectionViewController>());
    // The rule is already chosen although nothing was tapped, because there is just one to choose
    // from.
    ASSERT_TRUE(screen->getSelectedDocumentRelative());
    EXPECT_EQ(screen->getSelectedDocumentRelative()->doccode_to(), "TPY");
    const QDateTime today = DateTimeMethods::getDateStart(QDateTime::currentDateTime());
    EXPECT_EQ(screen->dateTo(), today);
    // 2592000 seconds are 30 days of 86400 seconds. Across a clock change the result need not be
    // midnight, so only the day is compared.
    EXPECT_EQ(screen->dateFrom().date(), today.addSecs(-2592000).date());
    EXPECT_TRUE(screen->xlnNavigationItem()->isRightBarButtonEnabled());

    // Writes the dates with the formatter the app displays them with, so the typed texts have the
    // form the screen expects.
    const auto text = [](const QDate& d) { return GlobalFormatters::displayDateFormatter().stringFromDate(d.startOfDay()); };
    struct Case {
        const char* name;
        const char* column;
        QString typed;
        bool accepted;
    };
    // The cases build on each other, since an accepted date stays for the next one. A "to" 40 days
    // back is refused while "from" is 30 days back; after "from" moves to 60 days back it would
    // fit. In the last case today is refused as "from" only because "to" has become yesterday.
    const QList<Case> cases = {
        {"to tomorrow", "dateTo", text(today.date().addDays(1)), false},
        {"from tomorrow", "dateFrom", text(today.date().addDays(1)), false},
        {"from after to", "dateTo", text(today.date().addDays(-40)), false},
        {"not a date", "dateFrom", "31/02/2026", false},
        {"from earlier", "dateFrom", text(today.date().addDays(-60)), true},
        {"to yesterday", "dateTo", text(today.date().addDays(-1)), true},
        {"from after the new to", "dateFrom", text(today.date()), false},
    };
    for (const Case& c : cases) {
        const QDateTime before = QString(c.column) == "dateTo" ? screen->dateTo() : screen->dateFrom();
        EXPECT_EQ(screen->applyTypedDate(c.column, c.typed), c.accepted) << c.name;
        if (!c.accepted) {
            // A refused entry must leave the old date in place, not clear it or move it to the
            // nearest allowed day.
            EXPECT_EQ(QString(c.column) == "dateTo" ? screen->dateTo() : screen->dateFrom(), before) << c.name;
        }
    }
}

// The period fields are dates: before a rule fills them they say so, never "time".
TEST_F(TransformScreensTest, ThePeriodFieldsAskForADateInEveryLanguage)
{
    struct Case {
        const char* language;
        QString placeholder;
    };
    for (const Case& c : {Case{"el", QStringLiteral("Ημερομηνία")}, Case{"en", QStringLiteral("Date")}}) {
        // Set before the screen is built, so its texts are made in this language.
        Language::setCurrentLanguage(c.language);
        auto* screen = show(newViewController<DocumentTransformSelectionViewController>());
        int dateRows = 0;
        for (int row = 0; row < screen->tableView()->numberOfRowsInSection(0); ++row) {
            auto* cell = qobject_cast<EditTableViewCell*>(screen->tableView()->cellForRowAtIndexPath({0, row}));
            // Picks the period rows by their column names, dateFrom and dateTo, and passes over
            // rows that are not edit cells or have no item yet.
            if (!cell || !cell->editTableViewItem() || !cell->editTableViewItem()->columnName().startsWith("date"))
                continue;
            ++dateRows;
            EXPECT_EQ(cell->textField()->placeholderText(), c.placeholder) << c.language;
        }
        // Without this count the test would also pass if no period row were found and no
        // placeholder compared.
        EXPECT_EQ(dateRows, 2) << c.language;
        delete navigation;
        navigation = nullptr;
        GuiTestApplication::processEvents();
    }
    Language::setCurrentLanguage("el");
}

// A period's day is chosen on the touch calendar a tap on its row opens, not typed: a day of the month
// before moves "from" there; a day after today is refused and "to" stays.
TEST_F(TransformScreensTest, ThePeriodsDaysAreTappedOnTheCalendar)
{
    auto* screen = show(newViewController<DocumentTransformSelectionViewController>());
    const QDateTime today = DateTimeMethods::getDateStart(QDateTime::currentDateTime());
    // Goes to the first of the month before stepping back, so a long month cannot shift the day.
    // With "from" on 31 March this gives 1 February, and nine days on, the 10th, is tapped.
    const QDate monthBeforeFrom = QDate(screen->dateFrom().date().year(), screen->dateFrom().date().month(), 1).addMonths(-1);
    struct Case {
        const char* column;
        int monthsOn; // keys tapped: -1 the previous month, 1 the next
        QDate day;
        bool accepted;
    };
    // The tenth of the next month lies after today on whatever day the test runs, so the refusal
    // does not depend on the date.
    const QDate nextMonth = QDate(today.date().year(), today.date().month(), 1).addMonths(1);
    for (const Case& c : {Case{"dateFrom", -1, monthBeforeFrom.addDays(9), true},
                          Case{"dateTo", 1, nextMonth.addDays(9), false}}) {
        SCOPED_TRACE(c.column);
        // Read for each case, both as the day the calendar must open on and as the value that must
        // survive a refusal.
        const QDateTime before = QString(c.column) == "dateTo" ? screen->dateTo() : screen->dateFrom();
        EditTableViewCell* row = nullptr;
        for (int i = 0; i < screen->tableView()->numberOfRowsInSection(0); ++i) {
            auto* cell = qobject_cast<EditTableViewCell*>(screen->tableView()->cellForRowAtIndexPath({0, i}));
            if (cell && cell->editTableViewItem() && cell->editTableViewItem()->columnName() == c.column)
                row = cell;
        }
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->textField()->isReadOnly()) << "a date is not typed by finger";
        ASSERT_TRUE(Taps::tap(row->textField()));
        // The calendar opens in a container above the screen; the last visible one is the topmost.
        auto* picker = qobject_cast<DatePickerViewController*>(
            TopContainerViewController::visibleContainers().last()->containerXLNViewController());
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->selectedDate(), before.date()) << "it opens on the row's day";
        ASSERT_TRUE(Taps::tap(c.monthsOn < 0 ? picker->previousButton() : picker->nextButton()));
        // Only the number of the day is passed, so the month must have been turned with the key
        // before this tap.
        ASSERT_TRUE(Taps::tapCalendarDay(picker->calendarWidget(), c.day.day()));
        const QDateTime after = QString(c.column) == "dateTo" ? screen->dateTo() : screen->dateFrom();
        EXPECT_EQ(after, c.accepted ? c.day.startOfDay() : before);
        // The text in the row is checked as well as the date behind it: after a refusal the row
        // must show the old day, not the tapped one.
        EXPECT_EQ(row->textField()->text(),
                  GlobalFormatters::displayDateFormatter().stringFromDate(after)) << "the row shows the day kept";
        // Closes whatever is still open, for instance after a refused day, so the next case finds
        // its own calendar as the last container.
        for (TopContainerViewController* open : TopContainerViewController::visibleContainers())
            open->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
}

TEST_F(TransformScreensTest, TheCandidatesCoverTheWholeLastDayAndLeaveTransformedOnesOut)
{
    const auto notes = deliveryNotes({"C0001", "C0004"});
    const QDateTime today = DateTimeMethods::getDateStart(QDateTime::currentDateTime());
    // Both were made just now: a "to" of today 00:00 still finds them.
    auto found = DocumentTransformSelectionViewController::fetchCandidates("DAP", today.addSecs(-2592000), today);
    EXPECT_EQ(found.size(), 2);
    // Writes only the link, with the note's map and pda on the from side and type 0. That is
    // enough to take a note out of the candidates; the note itself is unchanged.
    db->exec("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) VALUES (?, ?, 1, 'X', 0)",
             {*notes.first()->map(), notes.first()->pda()});
    found = DocumentTransformSelectionViewController::fetchCandidates("DAP", today.addSecs(-2592000), today);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->map(), notes.last()->map());
    // The notes were made today, so a period that ends yesterday finds none. This sets the other
    // limit to the whole last day: it must not reach into the day after.
    EXPECT_TRUE(DocumentTransformSelectionViewController::fetchCandidates("DAP", today.addDays(-40), today.addDays(-1))
                    .isEmpty());
}

TEST_F(TransformScreensTest, NextOpensTheDocumentChoiceOrSaysThereIsNone)
{
    auto* screen = show(newViewController<DocumentTransformSelectionViewController>());
    // One spy serves both searches and is cleared in between, so the first entry is the answer to
    // the latest tap.
    QSignalSpy fetched(screen, &DocumentTransformSelectionViewController::candidatesFetched);
    screen->didDoneButtonTapped(nullptr);
    ASSERT_TRUE(fetched.wait(10000));
    // An empty result is also reported, with a count of 0; the screen then shows an alert instead
    // of opening the next one.
    EXPECT_EQ(fetched.first().first().toInt(), 0);
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleNoDocToTransform");
    // The alert is answered before the second try, so that the alert does not lie over the screens
    // that follow.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    GuiTestApplication::processEvents();

    deliveryNotes({"C0001", "C0004", "C0001"});
    fetched.clear();
    screen->didDoneButtonTapped(nullptr);
    ASSERT_TRUE(fetched.wait(10000));
    EXPECT_EQ(fetched.first().first().toInt(), 3);
    GuiTestApplication::processEvents();
    // The document choice is pushed on the same stack, so it is the top screen there once the
    // candidates have arrived.
    auto* detail = qobject_cast<DocumentTransformDetailViewController*>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->modelDataPicker()->count(), 3);
}

// The read of the documents to transform ends by a fault: the busy cover goes, the cashier reads that it did
// not finish (in their language), and Next works again and finds them.
TEST_F(TransformScreensTest, ACandidateReadThatFailsIsToldAndNextWorksAgain)
{
    deliveryNotes({"C0001", "C0004"});
    auto* screen = show(newViewController<DocumentTransformSelectionViewController>());
    QSignalSpy fetched(screen, &DocumentTransformSelectionViewController::candidatesFetched);
    // Makes the next background work under this name fail, once: the second Next below reads
    // normally without any reset.
    BackgroundWork::failNextWorkFor("DocumentTransformSelectionViewController");
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonNext"), screen->window()));
    // The tap may already have processed the answer, and wait only sees signals that come later,
    // so the spy is looked at first.
    ASSERT_TRUE(!fetched.isEmpty() || fetched.wait(10000)) << "the screen still waits for a read that has ended";
    // A failed read reports 0 like an empty one; the title and message of the alert tell the
    // cashier the difference.
    EXPECT_EQ(fetched.first().first().toInt(), 0);
    const XLNProgressHUD* hud = XLNProgressHUD::HUDForView(screen->view());
    // Either no busy cover exists any more or it is hidden; both leave the screen free for use.
    EXPECT_TRUE(!hud || !hud->isVisible()) << "still busy";
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleError");
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().message,
              Language::translate(QStringLiteral("alertMessageBackgroundWorkFailed")));
    EXPECT_TRUE(screen->xlnNavigationItem()->isRightBarButtonEnabled());
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonOK")));
    GuiTestApplication::processEvents();

    fetched.clear();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonNext"), screen->window()));
    ASSERT_TRUE(!fetched.isEmpty() || fetched.wait(10000));
    EXPECT_EQ(fetched.first().first().toInt(), 2);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(qobject_cast<DocumentTransformDetailViewController*>(navigation->topViewController()));
}

TEST_F(TransformScreensTest, TickingEveryDocumentTurnsSelectAllOnAndDoneSortsBySequenceNumber)
{
    const auto notes = deliveryNotes({"C0001", "C0004", "C0001"});
    // Sequence numbers 12, 5 and 9 in list order.
    const QList<int> numbers = {12, 5, 9};
    // Set on the records in memory only. List order and number order now differ, so a missing sort
    // would show.
    for (int i = 0; i < 3; ++i)
        notes.at(i)->setSeq_nr(numbers.at(i));
    auto rule = DocumentRelative::getTransformedDocumentRelativeArray().first();
    auto* detail = newFromXib<DocumentTransformDetailViewController>();
    detail->setDocumentRelative(rule);
    detail->setCandidates(notes);
    show(detail);
    // Nothing is ticked yet, so there is nothing to go on with and the Done button is off.
    EXPECT_FALSE(detail->xlnNavigationItem()->isRightBarButtonEnabled());
    for (int row = 0; row < 3; ++row) {
        // Checked before each tick, with 0, 1 and 2 of 3 rows ticked: a part of the rows must not
        // turn the switch on.
        EXPECT_FALSE(detail->isSelectAllOn()) << row;
        detail->didSelectRow(row);
    }
    EXPECT_TRUE(detail->isSelectAllOn());
    EXPECT_TRUE(detail->xlnNavigationItem()->isRightBarButtonEnabled());
    // A second tap on a row takes its tick away, which turns the switch off; the next tap restores
    // both.
    detail->didSelectRow(1);
    EXPECT_FALSE(detail->isSelectAllOn());
    detail->didSelectRow(1);

    QList<qint64> order;
    for (const auto& dt : detail->selectedDtModelsSortedBySeqNr())
        order.append(dt->seq_nr().value_or(0));
    // The rows are numbered 12, 5 and 9 from top to bottom, so the sorted choice starts with the
    // middle row.
    EXPECT_EQ(order, QList<qint64>({5, 9, 12}));

    // The switch off clears every tick; on ticks every row.
    detail->selectAllButton()->click();
    EXPECT_FALSE(detail->isSelectAllOn());
    EXPECT_TRUE(detail->selectedItemsArray().isEmpty());
    EXPECT_FALSE(detail->xlnNavigationItem()->isRightBarButtonEnabled());
    detail->selectAllButton()->click();
    EXPECT_EQ(detail->selectedItemsArray().size(), 3);
    EXPECT_TRUE(detail->xlnNavigationItem()->isRightBarButtonEnabled());

    detail->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    auto* batch = qobject_cast<DocumentTransformCompletionViewController*>(navigation->topViewController());
    ASSERT_TRUE(batch);
    QList<qint64> handed;
    // Read from the batch screen itself, to show that the sorted order is what it works through
    // and not just what the list reports.
    for (const auto& dt : batch->dtModelsArray())
        handed.append(dt->seq_nr().value_or(0));
    EXPECT_EQ(handed, QList<qint64>({5, 9, 12}));
    EXPECT_EQ(batch->toDoccode(), "TPY");
    // Opening the batch screen started real work on the three notes; it has to end before TearDown
    // deletes the screen.
    waitFinished(batch);
}

TEST_F(TransformScreensTest, TheScreensFitInEveryLanguageAndSize)
{
    const auto notes = deliveryNotes({"C0001", "C0004", "C0001"});
    const auto rule = DocumentRelative::getTransformedDocumentRelativeArray().first();
    // The helper gets one function that builds the screen and one that removes it, so each
    // language and size starts from a new screen. Findings from the three screens are gathered and
    // reported together at the end.
    QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("transform-selection"),
        [&]() -> QWidget* {
            show(newViewController<DocumentTransformSelectionViewController>());
            return navigation;
        },
        [&] {
            delete navigation;
            navigation = nullptr;
        });
    // The documents' totals read in money.
    problems += FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("transform-documents"),
        [&]() -> QWidget* {
            auto* detail = newFromXib<DocumentTransformDetailViewController>();
            detail->setDocumentRelative(rule);
            detail->setCandidates(notes);
            show(detail);
            // One ticked row brings the look of a chosen document into the check as well.
            detail->didSelectRow(0);
            return navigation;
        },
        [&] {
            delete navigation;
            navigation = nullptr;
        },
        [](QWidget* shown) { return FitCheck::unreadableTexts(shown) + FitCheck::amountsWithoutCurrency(shown); });
    problems += FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("transform-batch"),
        [&]() -> QWidget* {
            auto* screen = batchScreen(notes);
            show(screen);
            // Waits for the end, so the rows are measured with their target numbers and marks
            // rather than half filled.
            waitFinished(screen);
            GuiTestApplication::processEvents();
            return navigation;
        },
        [&] {
            delete navigation;
            navigation = nullptr;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TransformScreensTest, TheListOpensTheRuleScreenInAStackOfItsOwn)
{
    auto* list = show(newViewController<XLNViewController>());
    auto* selection = DocumentTransformSelectionViewController::presentFromViewController(list);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->isVisible());
    ASSERT_TRUE(selection->xlnNavigationController());
    // The rule screen is the root of its own stack, so its closing does not touch the stack of the
    // list below.
    EXPECT_EQ(selection->xlnNavigationController()->rootViewController(), selection);
    // Closes the presented stack itself; TearDown deletes only the one that holds the list.
    selection->xlnNavigationController()->closeVC();
    GuiTestApplication::processEvents();
}
