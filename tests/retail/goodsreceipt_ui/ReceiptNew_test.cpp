/*
 * Drives the screens that make a new goods receipt as a user would, from the policy and date form
 * through the document list to the saved receipt, and checks what they show, refuse and store. The
 * fixture class answers the back office's list and line statements with canned rows, and the tests
 * tap rows, fields and calendar days, then read criteria, alerts, open containers and database
 * tables. Fetching and saving end with a signal, so a test waits for that signal before it looks
 * at results. Language, clock and record caches outlive a single screen, so tests that change them
 * put them back or drop the cached records before going on.
 */
#include "ReceiptUiFixture.h"

#include "support/FitCheck.h"

#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ui/ReceiptDocSelectionTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptDocSelectionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "retail/goodsreceipt/ui/ReceiptPolicySelectionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterViewController.h"
#include "support/Taps.h"
#include "sync/BackOfficeSettings.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/DatePickerViewController.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// A finger on a day of the calendar's grid (its month shown first when the page shows another); false when
// the day is nowhere on it.
bool tapDay(DatePickerViewController* calendar, const QDate& day)
{
    // The grid is QCalendarWidget's inner table view, reached as a child because the widget has no
    // accessor for it.
    auto* days = calendar->calendarWidget()->findChild<QTableView*>();
    if (!days)
        return false;
    // The first pass searches the page as it stands, which also shows some days of the
    // neighbouring months; only when the day is missing is the page turned and searched once more.
    // A day found on neither pass ends in false, so callers assert the result.
    for (int turn = 0; turn < 2; ++turn) {
        for (int row = 0; row < days->model()->rowCount(); ++row) {
            for (int column = 0; column < days->model()->columnCount(); ++column) {
                const QModelIndex cell = days->model()->index(row, column);
                if (calendar->dateOfCell(cell) == day)
                    return Taps::tap(days->viewport(), days->visualRect(cell).center());
            }
        }
        // A new page changes the dates behind the cells, so events run before the second pass
        // reads cell positions.
        calendar->calendarWidget()->setCurrentPage(day.year(), day.month());
        GuiTestApplication::processEvents();
    }
    return false;
}

// Beginning of the statement that asks for one document's lines; tests add the document number to
// it. It names Greek only, so a test that saves a receipt must run with Greek as the current
// language to get these rows.
const QString kExecData = QStringLiteral("EXEC spc_tavro_receipt_management @language = N'el',@layout = N'data'");

// Fixture with five documents on offer, numbered 1001 to 1005 in rows 0 to 4. Rows 0 and 1 can be
// chosen; rows 2, 3 and 4 each have a different reason to be refused.
class ReceiptNew : public ReceiptUiTest {
protected:
    void SetUp() override
    {
        // Field 3 carries the status: 0 is available, 1 completed, -1 pending. Document 1005 has
        // status 0 but no field 2, which alone makes it refused. Document 1002 lacks field 8, so
        // its customer stays empty.
        ReceiptUiTest::SetUp();
        // The fit check switches languages: English asks the same.
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")})
        office->setRowsForStatementPrefix(
            QStringLiteral("EXEC spc_tavro_receipt_management @language = N'%1',@layout = N'list'").arg(language),
            {{"1[:]1001", "2[:]BO", "3[:]0", "4[:]DAP", "5[:]2026-12-10 09:00:00.000", "6[:]41", "7[:]TR-41",
              "8[:]SUPP1", "9[:]Fragile goods, keep upright", "10[:]Delivery note"},
             {"1[:]1002", "2[:]BO", "3[:]0", "4[:]DAP", "5[:]2026-12-11 09:00:00.000", "6[:]42", "7[:]TR-42",
              "10[:]Delivery note"},
             {"1[:]1003", "2[:]BO", "3[:]1", "4[:]DAP", "6[:]43", "10[:]Delivery note"},
             {"1[:]1004", "2[:]BO", "3[:]-1", "4[:]DAP", "6[:]44", "10[:]Delivery note"},
             {"1[:]1005", "3[:]0", "4[:]DAP", "6[:]45", "10[:]Delivery note"}});
        // The comma after the number is part of the prefix, so 1001 cannot also match a longer
        // number such as 10010. Document 1001 gives one item and one box, 1002 one item: together
        // two detail lines and one box.
        office->setRowsForStatementPrefix(kExecData + ",@doc_map = 1001,",
                                          {{"1[:]item", "2[:]B1", "3[:]A", "4[:]6"}, {"1[:]box", "2[:]B1", "3[:]Door"}});
        office->setRowsForStatementPrefix(kExecData + ",@doc_map = 1002,", {{"1[:]item", "2[:]B1", "3[:]B", "4[:]2"}});
    }

    // The document screen of GR1 for the last week, on screen with its list fetched.
    ReceiptDocSelectionViewController* openDocuments()
    {
        auto* screen = newFromXib<ReceiptDocSelectionViewController>();
        // An invalid QTime makes QDateTime take midnight, so both ends of the period are starts of
        // days.
        screen->setCriteriaDictionary({{"policy", "GR1"}, {"dateFrom", QDateTime(QDate::currentDate().addDays(-7), QTime())},
                                       {"dateTo", QDateTime(QDate::currentDate(), QTime())}});
        // QSignalSpy::wait() counts only signals that arrive while it waits. This works because
        // the fetch ends later, in the event loop, and not inside the presenting call.
        QSignalSpy refreshed(screen, &ReceiptDocSelectionViewController::docListRefreshed);
        auto* navigation = newFromXib<XLNNavigationController>(screen);
        TopContainerViewController::presentVCWithSizeFromVC(navigation, TopContainerViewController::BottomSheet,
                                                             window.get());
        EXPECT_TRUE(refreshed.wait(60000));
        return screen;
    }
    // Returns void because ASSERT_NE needs it. A missing cell ends only this helper: the calling
    // test carries on with the failure recorded.
    static void tap(ReceiptDocSelectionViewController* screen, int row)
    {
        // As a finger does: press and release on the row.
        XLNTableViewCell* cell = screen->tableView()->cellForRowAtIndexPath({0, row});
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    }
};

} // namespace

// With one policy in the scenario the form needs no choice: the policy is applied on loading and
// its row is display only. The dates must keep from <= to <= today.
TEST_F(ReceiptNew, OnePolicyIsFixedAndAppliedAndDatesFollowTheRules)
{
    db->exec("UPDATE receipt_policy_scenario SET policies = 'GR1'");
    auto* form = newFromXib<ReceiptPolicySelectionViewController>();
    // Set before the view loads, because the policy's dates are already filled in when loading
    // ends.
    form->setToday(QDate(2026, 3, 30)); // the day after the change to summer time
    form->loadViewIfNeeded();
    EXPECT_EQ(form->criteriaDictionary().value("policy"), "GR1");
    // Seven calendar days back, not 7 x 24 hours. Where the clock moved forward on 29 March,
    // subtracting 168 hours from midnight of the 30th would give 23:00 on the 22nd.
    EXPECT_EQ(form->criteriaDictionary().value("dateFrom").toDateTime(), QDateTime(QDate(2026, 3, 23), QTime(0, 0)));
    EXPECT_EQ(form->criteriaDictionary().value("dateTo").toDateTime(), QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
    EXPECT_TRUE(form->isDateEditable());
    EXPECT_TRUE(form->xlnNavigationItem()->isRightBarButtonEnabled());
    ASSERT_NE(form->policyItem(), nullptr);
    EXPECT_TRUE(form->policyItem()->isDisplayOnly());
    EXPECT_EQ(form->dateFromItem()->displayValue(), "23/03/2026");

    // The order matters, as each case starts from the dates the earlier ones left. From 23 to 30
    // March, both tries with the 31st are refused; then from becomes the 25th, so to may no longer
    // be the 24th but may be the 25th, since a period of one day is allowed.
    struct Case {
        const char* column;
        QDate date;
        bool taken;
    } cases[] = {{"dateTo", QDate(2026, 3, 31), false},   // tomorrow
                 {"dateFrom", QDate(2026, 3, 31), false}, // after the to date
                 {"dateFrom", QDate(2026, 3, 25), true},  {"dateTo", QDate(2026, 3, 24), false},
                 {"dateTo", QDate(2026, 3, 25), true}};
    for (const Case& c : cases) {
        // Kept so that a refused date can be shown to leave the old value untouched, not merely to
        // return false.
        const QVariant before = form->criteriaDictionary().value(c.column);
        EXPECT_EQ(form->applyDateForColumn(c.date, c.column), c.taken) << c.column;
        EXPECT_EQ(form->criteriaDictionary().value(c.column).toDateTime().date(), c.taken ? c.date : before.toDate())
            << c.column;
    }
    delete form;

    // A type-1 policy without a period: from and to are today.
    db->exec("UPDATE receipt_policy SET def_documents_period = NULL WHERE code = 'GR1'");
    // The UPDATE goes past the record classes, so the cached policies must be dropped or the new
    // form would still see the old period.
    ReceiptPolicy::uncacheClassModelDictionary();
    form = newFromXib<ReceiptPolicySelectionViewController>();
    form->setToday(QDate(2026, 3, 30));
    form->loadViewIfNeeded();
    EXPECT_EQ(form->criteriaDictionary().value("dateFrom"), form->criteriaDictionary().value("dateTo"));
    delete form;
}

// Follows the form from no policy, through GR1 and its period, to a policy without dates. Open
// containers are counted all along: 1 is the form alone, 2 the form with a picker or calendar over
// it.
TEST_F(ReceiptNew, TheFormsRowsChooseThePolicyAndDatesAsAFingerDoes)
{
    // The device's clock held at this moment: the form and its calendar take one today, also when
    // midnight passes during the test.
    const QDateTime now = QDateTime::currentDateTime();
    GlobalMethods::setClock([now] { return now; });
    // A destructor puts the real clock back even when an ASSERT leaves the test early; otherwise
    // later tests would run with time standing still.
    struct ClockBack {
        ~ClockBack() { GlobalMethods::setClock({}); }
    } clockBack;
    auto* form = newFromXib<ReceiptPolicySelectionViewController>();
    TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNNavigationController>(form),
                                                         TopContainerViewController::BottomSheet, window.get());
    // Looks the cell up anew for each use. It returns a value, so it can only EXPECT: an ASSERT
    // needs a function returning void.
    auto cellOf = [&](const std::shared_ptr<EditTableViewItem>& item) {
        EditTableViewCell* cell = form->cellForEditTableViewItem(item.get());
        EXPECT_NE(cell, nullptr);
        return cell;
    };
    // The click goes to the text field inside the cell, since that is what a finger meets on the
    // row.
    auto tapField = [&](EditTableViewCell* cell) {
        QTest::mouseClick(cell->textField(), Qt::LeftButton, {}, cell->textField()->rect().center());
    };
    // Two policies: nothing chosen, no dates, Next waits.
    EXPECT_FALSE(form->xlnNavigationItem()->isRightBarButtonEnabled());
    EXPECT_FALSE(form->isDateEditable());
    tapField(cellOf(form->dateToItem()));
    EXPECT_EQ(TopContainerViewController::visibleContainers().size(), 1) << "a read-only date opened a calendar";

    // The policy row's list picker, as a tap opens it.
    tapField(cellOf(form->policyItem()));
    auto containers = TopContainerViewController::visibleContainers();
    // The form's sheet and the picker above it; the last container is the topmost.
    ASSERT_EQ(containers.size(), 2);
    auto* picker = qobject_cast<ModelDataPickerTableViewController*>(containers.last()->containerXLNViewController());
    ASSERT_NE(picker, nullptr);
    // The picker's order is not taken for granted, so the row is found by code. It stays -1 if GR1
    // is not offered, which the check before the selection catches.
    int gr1 = -1;
    for (int i = 0; i < picker->modelResultsMutableArray().size(); ++i)
        gr1 = picker->modelResultsMutableArray().at(i)->code() == "GR1" ? i : gr1;
    ASSERT_GE(gr1, 0);
    picker->didSelectRow(gr1);
    // The picker closes some time after the selection, so the form's state is read only once it is
    // the sole container again.
    QTRY_COMPARE_WITH_TIMEOUT(TopContainerViewController::visibleContainers().size(), 1, 60000);
    EXPECT_EQ(form->criteriaDictionary().value("policy"), "GR1");
    EXPECT_TRUE(form->isDateEditable());
    EXPECT_TRUE(form->xlnNavigationItem()->isRightBarButtonEnabled());
    const QDate today = now.date();
    // GR1's period is seven days, so choosing it fills the from date a week before today.
    EXPECT_EQ(cellOf(form->dateFromItem())->textField()->text(), today.addDays(-7).toString("dd/MM/yyyy"));

    // The to date's calendar: tomorrow and a day before "from" are drawn faded and a tap on them takes
    // nothing (the calendar stays, the row keeps today); yesterday is taken.
    struct Case {
        // The day to tap, the date the row must hold afterwards, and whether the day is drawn
        // faded. From is today - 7, so today - 8 is the nearest day too early. The accepted day
        // comes last because it changes the date the other two expect to be kept.
        QDate day;
        QDate kept;
        bool faded;
    } cases[] = {{today.addDays(1), today, true}, {today.addDays(-8), today, true},
                 {today.addDays(-1), today.addDays(-1), false}};
    for (const Case& c : cases) {
        EditTableViewCell* to = cellOf(form->dateToItem());
        tapField(to);
        containers = TopContainerViewController::visibleContainers();
        ASSERT_EQ(containers.size(), 2);
        auto* calendar = qobject_cast<DatePickerViewController*>(containers.last()->containerXLNViewController());
        ASSERT_NE(calendar, nullptr);
        // The calendar opens on the date the row holds at that moment.
        EXPECT_EQ(calendar->selectedDate(), form->criteriaDictionary().value("dateTo").toDateTime().date());
        // The day's month shown first, as a finger turns to it (a week back from the 1st lies a page back).
        calendar->calendarWidget()->setCurrentPage(c.day.year(), c.day.month());
        GuiTestApplication::processEvents();
        EXPECT_EQ(calendar->isDayFaded(c.day), c.faded) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(calendar->isDayFaded(today)) << "today is taken";
        if (c.faded) {
            // A finger on the faded day is told why, in the screen's language; the calendar stays.
            const QString why = c.day > today
                ? QStringLiteral("alertMessageDayAfterToday")
                : QStringLiteral("alertMessageDayBefore");
            // The same open calendar is tapped under both languages, so the message has to be
            // translated at the tap and not when the calendar was opened.
            for (const char* language : {"el", "en"}) {
                SCOPED_TRACE(language);
                Language::setCurrentLanguage(QString::fromLatin1(language));
                ASSERT_TRUE(tapDay(calendar, c.day)) << "the day is not on the calendar";
                QTRY_COMPARE_WITH_TIMEOUT(AlertControllerMethods::visibleAlerts().size(), 1, 60000);
                // Only the message for a too early day has a place for a date: it names the from
                // date, written in the short format of the display locale.
                const QString expected = c.day > today
                    ? Language::translate(why)
                    : Language::translate(why).arg(GlobalFormatters::displayLocale().toString(
                          form->criteriaDictionary().value("dateFrom").toDateTime().date(), QLocale::ShortFormat));
                EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().message, expected);
                // Asked separately, because the comparison above would also hold for a missing key
                // if screen and test both got the same substitute text.
                EXPECT_TRUE(Language::hasKey(why, QString::fromLatin1(language)));
                AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
                GuiTestApplication::processEvents();
                EXPECT_EQ(TopContainerViewController::visibleContainers().size(), 2) << "a faded day closes nothing";
            }
            // Greek again before the next case, and the calendar, still open after refusals, is
            // closed without a date so that the row keeps today.
            Language::setCurrentLanguage(QStringLiteral("el"));
            containers.last()->dismissWithReturnedObject();
        } else {
            // An accepted day closes the calendar by itself, so there is nothing to dismiss here.
            ASSERT_TRUE(tapDay(calendar, c.day)) << "the day is not on the calendar";
            EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(TopContainerViewController::visibleContainers().size(), 1, 60000);
        // The stored criterion and the text on the row are checked apart, as one could change
        // without the other.
        EXPECT_EQ(form->criteriaDictionary().value("dateTo").toDateTime(), QDateTime(c.kept, QTime(0, 0)))
            << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(to->textField()->text(), c.kept.toString("dd/MM/yyyy"));
    }

    // A free receipt asks no dates: both emptied and read-only.
    form->selectPolicyCode("FREE");
    EXPECT_FALSE(form->isDateEditable());
    EXPECT_TRUE(cellOf(form->dateFromItem())->textField()->text().isEmpty());
    // Leaves no container open for the tests that follow.
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        c->dismissWithReturnedObject();
}

// Checks both how a status is drawn and what a tap does: refused rows raise their own alert and
// leave the selection empty, available rows switch between chosen and not chosen.
TEST_F(ReceiptNew, DocumentsShowTheirStatusAndOnlyAvailableOnesCanBeChosen)
{
    auto* screen = openDocuments();
    ASSERT_EQ(screen->docListArray().size(), 5);
    // A pending document shows its status as text, a completed one as an image. isVisibleTo asks
    // about the label within its cell, whatever the state of the window around it.
    auto* pendingCell = static_cast<ReceiptDocSelectionTableViewCell*>(screen->tableView()->cellForRowAtIndexPath({0, 3}));
    EXPECT_TRUE(pendingCell->statusLabel()->isVisibleTo(pendingCell));
    EXPECT_FALSE(pendingCell->statusImageView()->isVisibleTo(pendingCell));
    auto* completedCell = static_cast<ReceiptDocSelectionTableViewCell*>(screen->tableView()->cellForRowAtIndexPath({0, 2}));
    EXPECT_TRUE(completedCell->statusImageView()->isVisibleTo(completedCell));

    // Each faded row says why it cannot be chosen.
    const QString why[] = {QStringLiteral("alertMessageReceiptDocCompleted"),
                           QStringLiteral("alertMessageReceiptDocPending"),
                           QStringLiteral("alertMessageReceiptDocUnnamed")};
    for (int row : {2, 3, 4}) { // completed, pending, without pda
        tap(screen, row);
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_FALSE(alerts.isEmpty()) << "row " << row << " said nothing";
        // The reasons start at row 2, so row 2 reads why[0] and row 4 why[2].
        EXPECT_EQ(alerts.last().messageKey, why[row - 2]);
        // Answered before the next tap, so the alert read last belongs to the row just tapped.
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    }
    EXPECT_TRUE(screen->selectedDocsArray().isEmpty());
    EXPECT_FALSE(screen->xlnNavigationItem()->isRightBarButtonEnabled());
    tap(screen, 1);
    tap(screen, 0);
    EXPECT_EQ(screen->selectedDocsArray().size(), 2);
    EXPECT_TRUE(screen->xlnNavigationItem()->isRightBarButtonEnabled());
    // Row 1 was chosen first, so taking it away also shows that the remaining entry is document
    // 1001 and not just whichever came first.
    tap(screen, 1); // chosen again: no longer chosen
    ASSERT_EQ(screen->selectedDocsArray().size(), 1);
    EXPECT_EQ(screen->selectedDocsArray().first()->map, 1001);
}

// Saves two documents as one receipt and compares the tables with the notification sent about it.
TEST_F(ReceiptNew, DoneSavesOneReceiptAndAnnouncesItWithItsRecords)
{
    auto* screen = openDocuments();
    // Row 1 is tapped before row 0 on purpose: the order of choosing, not the order of the list,
    // must decide the line numbers.
    tap(screen, 1);
    tap(screen, 0);
    QObject observer;
    Notification seen;
    NotificationCenter::defaultCenter().addObserver(&observer, ReceiptTranMasterNewNotif,
                                                    [&](const Notification& n) { seen = n; });
    QSignalSpy finished(screen, &ReceiptDocSelectionViewController::receiptWorkFinished);
    screen->didDoneButtonTapped(nullptr);
    // The progress display is already up when the call returns, while the work itself goes on
    // until receiptWorkFinished.
    EXPECT_NE(XLNProgressHUD::HUDForView(screen->view()), nullptr);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master WHERE receipt_policy = 'GR1'"), 1);
    // In the order chosen: 1002 first.
    EXPECT_EQ(count("SELECT doc_map FROM receipt_tran_doc WHERE line = 1"), 1002);
    // One item from each document, with the single box of 1001 kept in its own table.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_box"), 1);
    EXPECT_EQ(seen.name, ReceiptTranMasterNewNotif);
    // One receipt, two documents, two detail lines and one box make six records.
    EXPECT_EQ(seen.userInfo.value(ReceiptNewModelsArrayKey).value<RecordList>().size(), 6);
}

// From the list's Add to the new receipt, by taps only: two delivery notes make one receipt that keeps
// each note with its own number and trade code, and the list's row names both numbers.
TEST_F(ReceiptNew, TwoNotesChosenByTapsKeepBothTheirNumbers)
{
    // The result is not checked, so a platform that does not activate the window does not fail the
    // test by that alone.
    window->activateWindow();
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get(), 2000);
    auto* list = newViewController<ReceiptTranMasterViewController>();
    QSignalSpy searched(list, &ModelSearchTableViewController::searchFinished);
    TopContainerViewController::presentVCWithSizeFromVC(list, TopContainerViewController::FullScreen, window.get());
    ASSERT_TRUE(searched.wait(60000));
    ASSERT_EQ(list->footerButtons().size(), 1);
    ASSERT_TRUE(Taps::tap(list->footerButtons().first()));
    Taps::settle();
    auto* form = Taps::topSheet()->findChild<ReceiptPolicySelectionViewController*>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Taps::tap(form->cellForEditTableViewItem(form->policyItem().get())->textField()));
    Taps::settle();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("Delivery notes"), Taps::topSheet()));
    // The list's container and the form's sheet remain; a third would mean the policy picker is
    // still open.
    QTRY_COMPARE_WITH_TIMEOUT(TopContainerViewController::visibleContainers().size(), 2, 60000);
    ASSERT_TRUE(Taps::tap(form->rightBarButton()));
    ReceiptDocSelectionViewController* documents = nullptr;
    // The lookup is inside the condition, so each try searches the sheet on top at that moment.
    // Waiting for five rows as well keeps the taps below from coming before the fetch ends.
    QTRY_VERIFY((documents = Taps::topSheet()->findChild<ReceiptDocSelectionViewController*>())
                && documents->isVisible() && documents->docListArray().size() == 5);
    Taps::settle();
    for (int row : {0, 1})
        ASSERT_TRUE(Taps::tap(documents->tableView()->cellForRowAtIndexPath({0, row})));
    ASSERT_EQ(documents->selectedDocsArray().size(), 2);
    ASSERT_TRUE(Taps::tap(documents->rightBarButton()));

    ReceiptTranDetailViewController* screen = nullptr;
    // Done leads straight to the new receipt's detail screen, and its arrival also means the
    // receipt can be read from the database.
    QTRY_VERIFY((screen = qobject_cast<ReceiptTranDetailViewController*>(Taps::topSheet()->currentScreen())));
    const Rows notes = DatabaseConnection::forCurrentThread().query(
        "SELECT doc_seq_nr, doc_tradecode, doc_customer FROM receipt_tran_doc ORDER BY line");
    QStringList kept;
    for (const auto& note : notes)
        kept << note.value("doc_seq_nr").toString() + " " + note.value("doc_tradecode").toString() + " "
                    + note.value("doc_customer").toString();
    // The second entry ends in a space because 1002 came without a customer and the text is joined
    // all the same.
    EXPECT_EQ(kept, (QStringList{"41 TR-41 SUPP1", "42 TR-42 "}));
    // One distinct map over both rows: the two notes hang on the same receipt.
    EXPECT_EQ(count("SELECT count(DISTINCT map) FROM receipt_tran_doc"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->tranDetailMethods()->isLoading(), 60000);
    EXPECT_EQ(screen->tranDetailMethods()->receiptTranDocsArray().size(), 2);

    ASSERT_TRUE(Taps::tap(screen->leftBarButton()));
    Taps::settle();
    auto* row = static_cast<ReceiptTranMasterTableViewCell*>(list->searchResultsTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    // Retried, because the list's row may take up the new receipt only after the detail screen has
    // closed.
    QTRY_COMPARE_WITH_TIMEOUT(row->docNumberLabel()->text(), QStringLiteral("41,42"), 60000);
}

// Two ways to fail, a document without lines and a back office that does not answer, each with its
// own alert title; the count at the end covers both.
TEST_F(ReceiptNew, ABackOfficeThatCannotBeReachedOrHasNoLinesSavesNothing)
{
    auto* screen = openDocuments();
    tap(screen, 0);
    // Lines of nothing: the no-data alert.
    office->setRowsForStatementPrefix(kExecData + ",@doc_map = 1001,", {});
    QSignalSpy finished(screen, &ReceiptDocSelectionViewController::receiptWorkFinished);
    screen->didDoneButtonTapped(nullptr);
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleReceiptDocSelectionNoDetailData");
    // Answered here so that the later count of one alert can only mean the one from the refresh.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

    // The back office is gone: the list comes back empty with the alert, and nothing was saved.
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("http://127.0.0.1:9"), BackOfficeSettings::ReportUrlKey);
    QSignalSpy refreshed(screen, &ReceiptDocSelectionViewController::docListRefreshed);
    screen->refreshDocListData();
    ASSERT_TRUE(refreshed.wait(60000));
    // Five documents were listed before, so an empty list shows that a failed refresh does not
    // leave the old rows standing.
    EXPECT_TRUE(screen->docListArray().isEmpty());
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleErrorReceiptDocSelectionRefreshData");
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master"), 0);
}

// Runs both screens through the readability check, which takes one callback to build the screen
// and another to close it again. The problems of both are gathered first, so one failure names
// them all.
TEST_F(ReceiptNew, FormAndDocumentsFitInEveryLanguageAndSize)
{
    QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("receiptPolicy"),
        [&]() -> QWidget* {
            auto* form = newFromXib<ReceiptPolicySelectionViewController>();
            TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNNavigationController>(form),
                                                                 TopContainerViewController::BottomSheet, window.get());
            // With a policy chosen the date rows are filled too, so their texts are measured as
            // well.
            form->selectPolicyCode("GR1");
            return window.get();
        },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
        });
    problems += FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("receiptDocuments"),
        [&]() -> QWidget* {
            auto* screen = openDocuments();
            // A chosen row is included in what is measured.
            tap(screen, 0);
            return window.get();
        },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// A new receipt's Next is faded until a policy is chosen: a tap says to choose one, or, in a store without
// any, that no receipt can be made here; in the screen's language.
TEST_F(ReceiptNew, TheFadedNextSaysWhatItWaitsFor)
{
    const struct {
        const char* what;
        bool withPolicies;
        const char* message;
    } cases[] = {{"two policies, none chosen", true, "alertMessageChooseReceiptPolicyFirst"},
                 {"no policy", false, "alertMessageStoreHasNoReceiptPolicy"}};
    // The case with policies must come first, since the DELETE stays in force for the rest of the
    // test.
    for (const auto& c : cases) {
        if (!c.withPolicies) {
            db->exec("DELETE FROM receipt_policy");
            // The rows were deleted past the record classes, so cached policies would still be
            // offered by the next form.
            PersistentRecord::uncacheAllModels();
        }
        for (const char* language : {"el", "en"}) {
            SCOPED_TRACE(std::string(c.what) + " " + language);
            Language::setCurrentLanguage(QString::fromLatin1(language));
            auto* form = newFromXib<ReceiptPolicySelectionViewController>();
            TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNNavigationController>(form),
                                                                 TopContainerViewController::BottomSheet, window.get());
            GuiTestApplication::processEvents();
            XLNButton* next = form->rightBarButton();
            ASSERT_NE(next, nullptr);
            ASSERT_FALSE(next->isEnabled());
            // The button is disabled, yet the tap on it must still be noticed and answered with an
            // alert.
            ASSERT_TRUE(Taps::tap(next));
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().message, Language::translate(QString::fromLatin1(c.message)));
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        }
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// The period's calendar shows its six weeks whole above its Today key in both languages at both sizes: a
// date row in the middle of the form leaves no room whole beside it, and the calendar is not squeezed.
TEST_F(ReceiptNew, TheCalendarShowsItsLastWeekAboveToday)
{
    // The ASSERTs in this callback leave only the callback, so a failure at one size does not by
    // itself stop the checks at the others.
    FitCheck::inEveryLanguageAndSize(window.get(), [&](const QString& language, const QSize& size) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(size.width()));
        auto* form = newFromXib<ReceiptPolicySelectionViewController>();
        TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNNavigationController>(form),
                                                             TopContainerViewController::BottomSheet, window.get());
        GuiTestApplication::processEvents();
        form->selectPolicyCode("GR1");
        GuiTestApplication::processEvents();
        EditTableViewCell* from = form->cellForEditTableViewItem(form->dateFromItem().get());
        ASSERT_NE(from, nullptr);
        QTest::mouseClick(from->textField(), Qt::LeftButton, {}, from->textField()->rect().center());
        GuiTestApplication::processEvents();
        auto* calendar = qobject_cast<DatePickerViewController*>(
            TopContainerViewController::visibleContainers().last()->containerXLNViewController());
        ASSERT_NE(calendar, nullptr);
        auto* days = calendar->calendarWidget()->findChild<QTableView*>();
        ASSERT_NE(days, nullptr);
        QWidget* root = calendar->view();
        // Grid and Today key have different parents, so both are mapped to the calendar's root
        // view before their edges are compared.
        const QRect daysRect(days->mapTo(root, QPoint(0, 0)), days->size());
        const QRect todayRect(calendar->todayButton()->mapTo(root, QPoint(0, 0)), calendar->todayButton()->size());
        EXPECT_LE(daysRect.bottom(), todayRect.top()) << "the last week lies under Today";
        // A missing model gives -1, which the next check turns into a failure before any row is
        // measured.
        const int lastRow = days->model() ? days->model()->rowCount() - 1 : -1;
        ASSERT_GT(lastRow, 0);
        // The last row's lower edge is its position plus its height: at 180 with height 30 the
        // viewport must be at least 210 high, or the week is cut although the grid stays clear of
        // the Today key.
        EXPECT_GE(days->viewport()->height(), days->rowViewportPosition(lastRow) + days->rowHeight(lastRow))
            << "the last week is cut";
        const QStringList outside = FitCheck::outsideWindow(calendar);
        EXPECT_TRUE(outside.isEmpty()) << outside.join("\n").toStdString();
        // Closed before the next language and size, so the topmost container there is that round's
        // own calendar.
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    });
}
