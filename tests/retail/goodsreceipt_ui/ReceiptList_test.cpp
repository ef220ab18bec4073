/*
 * Runs the receipt list against a database the tests fill by hand and checks what a cashier would
 * see: rows, headers, buttons, alerts and opened screens. Data goes in through storedReceipt or
 * plain SQL, the list searches when it is opened, and rows() reads the receipt numbers back in
 * shown order. Section 0 holds the open receipts, section 1 the closed ones. Rows have to be
 * stored before openList, since a later change made by SQL shows only after another search. The
 * held clock, the visible alerts and the refused reads are global state shared with the code under
 * test.
 */
#include "ReceiptUiFixture.h"

#include "support/FitCheck.h"
#include "support/Taps.h"

#include "core/GlobalMethods.h"
#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/RefusedReads.h"
#include "records/Store.h"
#include "retail/goodsreceipt/list/ReceiptTranMasterCriteriaMethods.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "retail/goodsreceipt/ui/ReceiptPolicySelectionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterViewController.h"
#include "ui/XLNNavigationController.h"

#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class ReceiptList : public ReceiptUiTest {
protected:
    // The list's days and its rows' dates from one reading of the clock, held: a run across midnight
    // counts its ten days from one day.
    void SetUp() override
    {
        ReceiptUiTest::SetUp();
        // The lambda keeps its own copy of the moment, so the clock doesn't reach back into the
        // fixture when it is called.
        GlobalMethods::setClock([now = m_now] { return now; });
    }
    void TearDown() override
    {
        // The held clock is taken away again, or the next test would count its days from this
        // test's moment.
        GlobalMethods::setClock({});
        ReceiptUiTest::TearDown();
    }
    // The list as the menu opens it, searched with its default criteria.
    ReceiptTranMasterViewController* openList()
    {
        auto* list = newViewController<ReceiptTranMasterViewController>();
        TopContainerViewController::presentVCWithSizeFromVC(list, TopContainerViewController::AlmostFull, window.get());
        // The spy starts after the list is presented, and wait() counts only a signal that arrives
        // while it runs. The first search must therefore finish from the event loop, not inside
        // the presenting call. A failed search has to emit the signal too, as the unread list
        // further down is opened through here.
        QSignalSpy searched(list, &ModelSearchTableViewController::searchFinished);
        EXPECT_TRUE(searched.wait(60000));
        // The end of the search gives the rows, but each receipt goes on loading its own details.
        // Cell texts such as the document numbers are complete only after this wait.
        waitForEngines(list);
        return list;
    }
    // A function of its own because the QTRY macro leaves with a bare return when its time runs
    // out, which does not compile in a function that returns a pointer. Such a return ends only
    // this helper; openList goes on and still hands back the list.
    static void waitForEngines(ReceiptTranMasterViewController* list)
    {
        for (ReceiptTranDetailMethods* e : list->receiptTranDetailMethodsOriginArray())
            QTRY_VERIFY_WITH_TIMEOUT(!e->isLoading(), 60000);
    }
    // Receipt numbers of one section in the order the list holds them, so a comparison checks the
    // sorting as well. Every receipt in the section must have its number set, as it is
    // dereferenced unchecked.
    static QStringList rows(ReceiptTranMasterViewController* list, int section)
    {
        QStringList out;
        for (ReceiptTranDetailMethods* e : list->enginesInSection(section))
            out << QString::number(*e->tranMaster()->map());
        return out;
    }
    // Nine in the morning of the held day, less daysBack days, in the stored form with a blank and
    // milliseconds. Two receipts given the same daysBack share one moment, so nothing fixes their
    // order between them.
    QString today(int daysBack = 0) const
    {
        return QDateTime(m_now.date().addDays(-daysBack), QTime(9, 0)).toString("yyyy-MM-dd HH:mm:ss.zzz");
    }
    QDate day(int daysBack) const { return m_now.date().addDays(-daysBack); }

private:
    // Read once when the fixture is built, which GoogleTest does anew for each test. The stored
    // dates, the list's period and the expected days all come from this one value.
    const QDateTime m_now = QDateTime::currentDateTime();
};

} // namespace

// The period runs from ten days back to today, both days included: 103 at ten days is in, 104 at
// eleven is out. Within section 0 the newer 102 stands before 101.
TEST_F(ReceiptList, ShowsTheLastTenDaysInTwoSectionsWithHeadersOnlyOverRows)
{
    storedReceipt("FREE", false, 101, today(1));
    storedReceipt("FREE", false, 102, today(0));
    storedReceipt("GR1", true, 103, today(10));
    storedReceipt("FREE", false, 104, today(11)); // before the period
    // Both documents are dated twelve days back, before the period, and 103 is still expected: the
    // receipt's own date decides. Two documents must also not turn it into two rows.
    db->exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, doc_seq_nr) "
             "VALUES (103, 'PDA1', 1, 'DAP', 9001, 'BO', ?, 77), (103, 'PDA1', 2, 'DAP', 9002, 'BO', ?, 78)",
             {today(12), today(12)});
    auto* list = openList();
    EXPECT_EQ(rows(list, 0), (QStringList{"102", "101"}));
    EXPECT_EQ(rows(list, 1), (QStringList{"103"}));
    XLNTableView* table = list->searchResultsTableView();
    EXPECT_NE(list->tableViewViewForHeaderInSection(table, 0), nullptr);
    // The completed row shows its documents' numbers once loaded, and cannot be deleted.
    auto* completed = static_cast<ReceiptTranMasterTableViewCell*>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_NE(completed, nullptr);
    // The two sequence numbers are joined with a comma. They can be read at once because openList
    // has waited for the receipt's details.
    EXPECT_EQ(completed->docNumberLabel()->text(), "77,78");
    EXPECT_FALSE(completed->deleteButton()->isVisibleTo(completed));
    EXPECT_FALSE(list->askToDeleteRowAtIndexPath({1, 0}));
    auto* pending = static_cast<ReceiptTranMasterTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_TRUE(pending->deleteButton()->isVisibleTo(pending));

    // Only completed receipts: the pending section has no header.
    db->exec("UPDATE receipt_tran_master SET is_closed = 1");
    // Unlike the opening search, this one is read straight after the tap, so it has to be complete
    // when the call returns.
    list->tapSearchViewSearchButton();
    EXPECT_TRUE(rows(list, 0).isEmpty());
    QWidget* header = list->tableViewViewForHeaderInSection(table, 0);
    EXPECT_EQ(header, nullptr);
    delete list->tableViewViewForHeaderInSection(table, 1);

    // Nothing in the period: no rows, no headers, and a text finds nothing either.
    db->exec("DELETE FROM receipt_tran_doc");
    db->exec("DELETE FROM receipt_tran_master");
    list->tapSearchViewSearchButton();
    EXPECT_EQ(list->tableViewViewForHeaderInSection(table, 1), nullptr);
    EXPECT_TRUE(list->noResultsLabel()->isVisibleTo(list));
    list->searchTextField()->setText("1");
    EXPECT_TRUE(list->searchResultsMutableArray().isEmpty());
}

// The text is a filter over the rows already found. Adding and deleting while it is set must
// change the full set behind it too, which the last checks show by clearing the text.
TEST_F(ReceiptList, TextNarrowsByNumberAndClearingKeepsLaterAddsAndDeletes)
{
    storedReceipt("FREE", false, 1501, today(1));
    storedReceipt("FREE", false, 2502, today(1));
    storedReceipt("GR1", true, 2503, today(2));
    auto* list = openList();
    list->searchTextField()->setText("25");
    EXPECT_EQ(rows(list, 0), QStringList{"2502"});
    EXPECT_EQ(rows(list, 1), QStringList{"2503"});

    // Added meanwhile: a new free receipt comes first and its receipt screen opens.
    auto added = storedReceipt("FREE", false, 9999, today(0));
    // QVariant stores the exact pointer type it is given, so the receipt is cast to the base
    // record first. A receiver that asks for a PersistentRecord pointer would get an empty one
    // from a variant holding the derived type.
    NotificationCenter::defaultCenter().postNotificationName(
        ReceiptTranMasterNewNotif, QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(added)));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    // The last visible container is the topmost one. The cast gives null if anything but a receipt
    // screen was opened there, and the assertion stops the test before the pointer is used.
    auto* screen = qobject_cast<ReceiptTranDetailViewController*>(
        TopContainerViewController::visibleContainers().last()->containerXLNViewController());
    ASSERT_NE(screen, nullptr);
    // A page of the till, as the list it came from: the whole window, no margins.
    EXPECT_EQ(TopContainerViewController::visibleContainers().last()->sizeCode(), TopContainerViewController::FullScreen);
    EXPECT_EQ(TopContainerViewController::visibleContainers().last()->panel()->size(), window->size());
    EXPECT_EQ(*screen->tranDetailMethods()->tranMaster()->map(), 9999);
    screen->closeVC();
    // The text typed before was 25, which 9999 does not contain; the new receipt is expected at
    // the top all the same.
    EXPECT_EQ(rows(list, 0).first(), "9999");

    // Deleted meanwhile: 1501, after confirming.
    list->searchTextField()->setText("1501");
    // With the text 1501 the path {0, 0} means that receipt; in the full list it would be 9999.
    // The call only raises the question, and the row is deleted by the answer Yes.
    ASSERT_TRUE(list->askToDeleteRowAtIndexPath({0, 0}));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleDeleteReceipt");
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains("1501")) << "names the receipt";
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master WHERE map = 1501"), 0);

    // Were the rows found by the opening search simply put back, 9999 would be missing and 1501
    // would be there again.
    list->searchTextField()->clear();
    EXPECT_EQ(rows(list, 0), (QStringList{"9999", "2502"}));
    EXPECT_EQ(rows(list, 1), QStringList{"2503"});
}

TEST_F(ReceiptList, AFailedDeleteSaysSoAndKeepsTheRowAndNoAnswerKeepsItToo)
{
    storedReceipt("FREE", false, 301, today(1));
    // SQLite runs the trigger before each row is deleted, and RAISE(ABORT) makes the statement
    // fail and undoes it. The delete thus fails in the database itself while reading still works.
    db->exec("CREATE TRIGGER keep_receipts BEFORE DELETE ON receipt_tran_master BEGIN SELECT RAISE(ABORT, 'locked'); END");
    auto* list = openList();
    ASSERT_TRUE(list->askToDeleteRowAtIndexPath({0, 0}));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
    EXPECT_EQ(rows(list, 0), QStringList{"301"});

    ASSERT_TRUE(list->askToDeleteRowAtIndexPath({0, 0}));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    // Exactly one alert: the question has closed and the error stands in its place.
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleError");
    EXPECT_EQ(rows(list, 0), QStringList{"301"});
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master"), 1);
}

// A pending receipt goes with a swipe to the left, after the red button's question; a short drag, a No and
// a swipe on a completed receipt leave every row.
TEST_F(ReceiptList, ASwipeToTheLeftAsksAndDeletesAPendingReceipt)
{
    storedReceipt("FREE", false, 401, today(1));
    storedReceipt("FREE", false, 402, today(0));
    storedReceipt("GR1", true, 403, today(2));
    auto* list = openList();
    XLNTableView* table = list->searchResultsTableView();
    // The cell is looked up for every drag instead of being kept, since a delete moves the rows.
    // The drag starts on the number label, so a swipe must be recognised from a child of the cell
    // as well.
    auto idOf = [&](XLNIndexPath at) {
        return static_cast<ReceiptTranMasterTableViewCell*>(table->cellForRowAtIndexPath(at))->idLabel();
    };
    // Offsets are in pixels, negative x to the left. The downward drag goes 100 left but 200 down,
    // so it must not count as a swipe, while the last one drifts 8 down over 400 left and still
    // does.
    const struct {
        const char* name;
        XLNIndexPath row;
        QPoint by;
        bool asks;
    } drags[] = {{"completed", {1, 0}, {-400, 0}, false}, {"short", {0, 0}, {-40, 0}, false},
                 {"downward", {0, 0}, {-100, 200}, false}, {"swipe", {0, 0}, {-400, 8}, true}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(Taps::drag(idOf(d.row), d.by));
        const auto asked = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(asked.size(), d.asks ? 1 : 0);
        if (d.asks) {
            EXPECT_EQ(asked.first().titleKey, "alertTitleDeleteReceipt");
            // The sheet is closed without deleting, so the rows below are the same after all four
            // drags.
            ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonBack"), Taps::topSheet()));
        }
        EXPECT_EQ(rows(list, 0), (QStringList{"402", "401"}));
        EXPECT_EQ(rows(list, 1), QStringList{"403"});
    }
    // Row 1 is 401, because 402 is newer and stands first.
    ASSERT_TRUE(Taps::drag(idOf({0, 1}), {-400, 0}));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDelete"), Taps::topSheet()));
    EXPECT_EQ(rows(list, 0), QStringList{"402"});
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master WHERE map = 401"), 0);
}

TEST_F(ReceiptList, AddIsOfferedOnlyWithAScenarioAndAFreeReceiptIsSavedAtOnce)
{
    auto* list = openList();
    ASSERT_EQ(list->footerButtons().size(), 1);
    list->footerButtons().first()->click();
    auto containers = TopContainerViewController::visibleContainers();
    // The list itself and the policy sheet above it.
    ASSERT_EQ(containers.size(), 2);
    auto* navigation = qobject_cast<XLNNavigationController*>(containers.last()->findChild<XLNNavigationController*>());
    ASSERT_NE(navigation, nullptr);
    auto* form = qobject_cast<ReceiptPolicySelectionViewController*>(navigation->rootViewController());
    ASSERT_NE(form, nullptr);
    // Done stays disabled until a policy is chosen. The test later calls its handler directly, so
    // this check is the one that covers the button's state.
    EXPECT_FALSE(form->xlnNavigationItem()->isRightBarButtonEnabled());
    form->selectPolicyCode("FREE");
    EXPECT_FALSE(form->isDateEditable());
    EXPECT_TRUE(form->criteriaDictionary().value("dateFrom").isNull());
    form->didDoneButtonTapped(nullptr);
    // Counted straight after Done: the receipt must be in the database before the handler returns.
    // The change of screens may come later, which is why the next check polls.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master WHERE receipt_policy = 'FREE' AND is_closed = 0"), 1);
    // The policy sheet closes and the list opens the new receipt over itself.
    QTRY_COMPARE_WITH_TIMEOUT(TopContainerViewController::visibleContainers().size(), 2, 60000);
    EXPECT_NE(TopContainerViewController::visibleContainers().last()->findChild<ReceiptTranDetailViewController*>(),
              nullptr);
    EXPECT_EQ(list->enginesInSection(0).size(), 1);
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

    db->exec("UPDATE store SET receipt_policy_scenario = ''");
    // The store was changed by SQL, past its record, so a cached store would still carry the old
    // scenario.
    Store::uncacheClassModelDictionary();
    auto* bare = newViewController<ReceiptTranMasterViewController>();
    // Loading the view is enough to build the footer. This list is never presented, so no
    // container holds it and the test deletes it itself.
    bare->loadViewIfNeeded();
    EXPECT_TRUE(bare->footerButtons().isEmpty());
    delete bare;
}

TEST_F(ReceiptList, CriteriaBindEveryValueAndFindATradeCodeWithAQuote)
{
    storedReceipt("GR1", false, 401, today(1));
    storedReceipt("GR1", false, 402, today(1));
    // The doubled quote is SQL's way to write one, so the stored code is O'Brien 7. Receipt 401
    // has the sequence numbers 15 and 16, receipt 402 only 15.
    db->exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, doc_seq_nr, "
             "doc_tradecode) VALUES (401, 'PDA1', 1, 'DAP', 1, 'BO', ?, 15, 'O''Brien 7'), "
             "(401, 'PDA1', 2, 'DAP', 2, 'BO', ?, 16, 'X'), (402, 'PDA1', 1, 'DAP', 3, 'BO', ?, 15, 'Y')",
             {today(1), today(1), today(1)});
    ReceiptTranMasterCriteriaMethods methods;
    auto criteria = methods.modelClassCriteriaArray();
    // Works on a copy, so each query starts from the default criteria with one value set. A column
    // name that matches none leaves them unchanged.
    auto withValue = [&](const QString& column, const QVariant& value) {
        auto out = criteria;
        for (Criterio& c : out)
            if (c.columnName == column)
                c.value = value;
        return out;
    };
    // Runs the query without any screen and returns the numbers as found. A database error fails
    // the test here, so an empty list means that nothing matched.
    auto maps = [&](const QList<Criterio>& cs) {
        QStringList out;
        Error error;
        for (const auto& h : methods.executeLocalQueryFromDatabaseForCriteria(cs, &error))
            out << QString::number(*h->map());
        EXPECT_FALSE(error) << error.detail().toStdString();
        return out;
    };
    EXPECT_EQ(maps(withValue("doc_tradecode", "'Brien")), QStringList{"401"});
    // Pasted into the statement, this text would close the literal and make the condition true for
    // every row. As a bound value it is only a text that no trade code contains.
    EXPECT_EQ(maps(withValue("doc_tradecode", "' OR 1=1 --")), QStringList{});
    // Both receipts have the same moment, so the order between them is open and the numbers are
    // sorted before comparing.
    QStringList bySequence = maps(withValue("doc_seq_nr", "15"));
    bySequence.sort();
    EXPECT_EQ(bySequence, (QStringList{"401", "402"})); // once each, though joined
    // The typed text may stand only among the binds, wrapped in % on both sides so that it matches
    // anywhere in the code, as 'Brien does in O'Brien 7.
    const auto query = methods.localQueryForCriteria(withValue("doc_tradecode", "'Brien"));
    EXPECT_FALSE(query.sql.contains("Brien"));
    EXPECT_TRUE(query.binds.contains(QVariant("%'Brien%")));

    // The default period: by calendar day, also across the change to summer time.
    const auto period = methods.modelClassCriteriaArrayForToday(QDate(2026, 3, 30)).first();
    EXPECT_EQ(period.columnName, "dateperiod");
    EXPECT_EQ(period.periodFrom, QDateTime(QDate(2026, 3, 20), QTime(0, 0)));
    EXPECT_EQ(period.periodTo, QDateTime(QDate(2026, 3, 30), QTime(23, 59, 59, 999)));
}

// The period holds every receipt stored within it, whichever form its moment took (a 'T' or a blank, with or
// without milliseconds), from its first second to its last; none of the day before or after. Newest first, as
// moments; and so again for a period the cashier narrows with the date fields.
TEST_F(ReceiptList, ThePeriodHoldsItsFirstAndLastSecondInEveryStoredForm)
{
    // Compared as text, these forms go wrong: 'T' sorts after a blank, so "T23:59:59" would fall
    // behind an end of " 23:59:59.999" and 506 would be lost. A shorter text sorts first, so "
    // 00:00:00" would fall before a start of " 00:00:00.000" and 501 would be lost. 509 and 510 do
    // the same for the order: as text the 'T' makes noon look newer than 12:00:01.
    const struct {
        qint64 map;
        int daysBack; // the default period runs from 10 days back to today
        const char* time;
        bool listed;
    } stored[] = {{501, 10, " 00:00:00", true},      {502, 10, "T00:00:00", true},
                  {503, 10, " 00:00:00.000", true},  {504, 10, "T00:00:00.000", true},
                  {505, 0, " 23:59:59", true},       {506, 0, "T23:59:59", true},
                  {507, 0, " 23:59:59.999", true},   {508, 0, "T23:59:59.999", true},
                  {509, 5, "T12:00:00", true},       {510, 5, " 12:00:01", true},
                  {511, 11, " 23:59:59.999", false}, {512, 11, "T23:59:59", false},
                  {513, -1, " 00:00:00", false},     {514, -1, "T00:00:00.000", false}};
    QHash<QString, QDateTime> momentOf;
    for (const auto& s : stored) {
        const QString text = day(s.daysBack).toString("yyyy-MM-dd") + QString::fromLatin1(s.time);
        storedReceipt("FREE", false, s.map, text);
        // With the 'T' made a blank only two forms are left, told apart by length: 19 characters
        // without milliseconds, 23 with them.
        const QString asBlank = QString(text).replace('T', ' ');
        momentOf.insert(QString::number(s.map),
                        QDateTime::fromString(asBlank, asBlank.size() > 19 ? "yyyy-MM-dd HH:mm:ss.zzz" : "yyyy-MM-dd HH:mm:ss"));
    }
    // Compares neighbours only, which is enough for a whole order. Equal moments, such as 501 to
    // 504, may stand in any order.
    const auto expectNewestFirst = [&](const QStringList& shown) {
        for (qsizetype i = 1; i < shown.size(); ++i)
            EXPECT_GE(momentOf.value(shown.at(i - 1)), momentOf.value(shown.at(i))) << shown.join(' ').toStdString();
    };
    auto* list = openList();
    QStringList shown = rows(list, 0);
    QStringList expected;
    for (const auto& s : stored) {
        if (s.listed)
            expected << QString::number(s.map);
    }
    // The set is compared sorted, the order separately on the unsorted rows. Sorting as text gives
    // the order of the table above because the numbers all have three digits.
    QStringList shownSorted = shown;
    shownSorted.sort();
    EXPECT_EQ(shownSorted, expected);
    expectNewestFirst(shown);

    // Narrowed to its first day by the cashier: that day's four.
    const auto dates = list->findChildren<QDateEdit*>();
    ASSERT_EQ(dates.size(), 2);
    // The second field is the end of the period. Moving it to ten days back, where the period
    // already starts, leaves that single day.
    dates.last()->setDate(day(10));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonSearch"), list));
    shown = rows(list, 0);
    shownSorted = shown;
    shownSorted.sort();
    EXPECT_EQ(shownSorted, (QStringList{"501", "502", "503", "504"}));
}

// A search whose read failed says so, in the alert and where the rows would be: not "no results". The next
// search reads again.
TEST_F(ReceiptList, ASearchThatCouldNotReadSaysSoWhereTheRowsWouldBe)
{
    storedReceipt("FREE", false, 601, today(1));
    auto* list = openList();
    ASSERT_EQ(rows(list, 0), QStringList{"601"});
    // An ASSERT leaves the test at once. The destructor runs on that way out too, so a refusal not
    // yet used up cannot hit the reads of a later test.
    struct AllowReads {
        ~AllowReads() { RefusedReads::clear(); }
    } allowAfter;
    // Refuses one read, picked by a piece of its SQL, so the search after it can succeed without
    // anything being reset.
    RefusedReads::refuse(QStringLiteral("receipt_tran_master.* FROM"), 1);
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonSearch"), list));
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the list's read was reached";
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitleError");
    EXPECT_EQ(alerts.first().message, Language::translate(QStringLiteral("alertMessageReceiptsUnread")));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    // 601 was on show before the failed search; it must not stay there as if it had just been
    // read.
    EXPECT_TRUE(rows(list, 0).isEmpty());
    EXPECT_TRUE(list->noResultsLabel()->isVisibleTo(list));
    // The same label serves both cases and only its words change. The search that succeeds below
    // must therefore set them back to labelNoResults.
    EXPECT_EQ(list->noResultsLabel()->translationKey(), "labelListUnread");

    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonSearch"), list));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(rows(list, 0), QStringList{"601"});
    EXPECT_FALSE(list->noResultsLabel()->isVisibleTo(list));
    EXPECT_EQ(list->noResultsLabel()->translationKey(), "labelNoResults");

    // The list that could not be read, its words where the rows would be, reads whole in both languages and sizes.
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), QStringLiteral("receiptListUnread"),
        [&]() -> QWidget* {
            // Set before each opening, since one refusal is used up by one search and the list
            // searches as it opens.
            RefusedReads::refuse(QStringLiteral("receipt_tran_master.* FROM"), 1);
            auto* unread = openList();
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            EXPECT_TRUE(unread->noResultsLabel()->isVisibleTo(unread));
            return window.get();
        },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(ReceiptList, FitsInEveryLanguageAndSize)
{
    // Receipt numbers as a device makes them: the moment to the millisecond, seventeen digits.
    storedReceipt("FREE", false, 20261215101500001, today(1));
    // Numbers of this length fit a 64-bit integer but not a double, which is exact only up to
    // about 9 × 10^15: 20261215101500001 would become 20261215101500000. They must stay integers
    // all the way to the label.
    storedReceipt("GR1", true, 20261215101500002, today(2));
    db->exec("UPDATE receipt_tran_master SET notes = 'n', map_receipt = 5, map_difference = 6 WHERE map = 20261215101500002");
    // Every column filled: a finish, a long user name and the documents' numbers beside the receipt number.
    db->exec("INSERT OR REPLACE INTO iuser (code, descr) VALUES ('GRU', 'Κωνσταντίνα Παπαδοπούλου')");
    // Without a WHERE this fills both receipts, the open one included, so both kinds of row are
    // measured at their fullest.
    db->exec("UPDATE receipt_tran_master SET iuser = 'GRU', finishdate = startdate");
    db->exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, doc_seq_nr) "
             "VALUES (20261215101500002, 'PDA1', 1, 'DAP', 9001, 'BO', ?, 1234567), "
             "(20261215101500002, 'PDA1', 2, 'DAP', 9002, 'BO', ?, 1234568)",
             {today(3), today(3)});
    // The rows were filled by SQL after storedReceipt had made them, so records still cached could
    // show the emptier state.
    PersistentRecord::uncacheAllModels();
    // The first function opens the list afresh for a check and returns the whole window to be
    // measured; the second dismisses the containers so that the next opening starts from an empty
    // window.
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), QStringLiteral("receiptList"),
        [&]() -> QWidget* {
            openList();
            return window.get();
        },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}
