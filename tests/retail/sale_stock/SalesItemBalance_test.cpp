/*
 * Runs the stock screen of a sale line against a fake back office and checks what the cashier sees
 * for each kind of outcome: rows, no rows, or a failure that falls back to the device's own
 * records. A test first sets how the office behaves, then opens the screen and reads its cells,
 * switch and notice once itemBalancesLoaded has come. Two tests skip that wait, because they need
 * the screen while its query is still pending. The last one walks from a row to the store's detail
 * and back.
 */
#include "StockFixture.h"
#include "support/BackgroundIdle.h"

#include "records/ItemBalanceInventory.h"
#include "records/Pt.h"
#include "retail/sale/ui/stock/SalesItemBalanceDetailsViewController.h"
#include "retail/sale/ui/stock/SalesItemBalanceTableViewCell.h"
#include "retail/sale/ui/stock/SalesItemBalanceViewController.h"
#include "sync/CheckConnection.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

using SalesItemBalanceTest = StockTest;

QStringList shownStores(SalesItemBalanceViewController* s)
{
    QStringList out;
    for (int row = 0; row < s->itemBalancesFilteredArray().size(); ++row)
        out << s->cellForRow(row)->descrLabel()->text();
    return out;
}

// One flag per listed row. isVisibleTo asks whether the icon would show if its cell did, so the
// result does not depend on the window being on screen.
QList<bool> storeIcons(SalesItemBalanceViewController* s)
{
    QList<bool> out;
    for (int row = 0; row < s->itemBalancesFilteredArray().size(); ++row)
        out << s->cellForRow(row)->storeTypeImageView()->isVisibleTo(s->cellForRow(row));
    return out;
}

// Each inner list is one row, each field a number, the mark [:] and a value. The warehouse stands
// between the two retail stores, so filtering has to take out the middle row: Patras is row 1 with
// retail stores only and row 2 with every store.
const QList<QStringList> kMixedAnswer{{"1[:]S1", "2[:]", "3[:]R", "4[:]2.5", "5[:]1"},
                                      {"1[:]W9", "2[:]Central warehouse", "3[:]W", "4[:]240"},
                                      {"1[:]S2", "2[:]Patras (online)", "3[:]R", "4[:]3"}};

TEST_F(SalesItemBalanceTest, RetailStoresFirstThenEveryStoreOnTheSwitch)
{
    answerRows(kMixedAnswer);
    auto* s = openStock(line());
    EXPECT_FALSE(s->isShowingLocalOnly());
    EXPECT_FALSE(s->noticeLabel()->isVisibleTo(s));
    EXPECT_EQ(s->itemBalancesArray().size(), 3);

    // A retail entry without a text shows its store's name; figures as plain text.
    EXPECT_EQ(shownStores(s), QStringList({"Athens store", "Patras (online)"}));
    EXPECT_EQ(s->cellForRow(0)->valueLabel()->text(), "2.5");
    EXPECT_EQ(s->cellForRow(1)->valueLabel()->text(), "3");
    EXPECT_EQ(storeIcons(s), QList<bool>({false, false})) << "no icon while only retail stores show";

    s->allStoreButton()->click();
    EXPECT_TRUE(s->isAllStoresSelected());
    EXPECT_EQ(s->allStoreImageView()->currentState(), 4);
    EXPECT_EQ(shownStores(s), QStringList({"Athens store", "Central warehouse", "Patras (online)"}));
    EXPECT_EQ(storeIcons(s), QList<bool>({true, false, true})) << "retail stores carry the icon";

    s->allStoreButton()->click();
    EXPECT_EQ(s->allStoreImageView()->currentState(), 0);
    EXPECT_EQ(shownStores(s), QStringList({"Athens store", "Patras (online)"}));
}

TEST_F(SalesItemBalanceTest, PerBatchColumnStaysHidden)
{
    answerRows(kMixedAnswer);
    for (const QString& batch : {QString(), QStringLiteral("H1")}) {
        auto* s = openStock(line("HON", batch));
        EXPECT_FALSE(s->headerCell()->batchValueLabel()) << batch.toStdString();
        EXPECT_FALSE(s->cellForRow(0)->batchValueLabel()) << batch.toStdString();
    }
}

TEST_F(SalesItemBalanceTest, AnswerWithoutRowsIsNoStockAnywhere)
{
    // An empty answer is still an answer. HON has local stock in the fixture, so a fallback to the
    // device's records would put an entry in the list and fail the check below.
    answerRows({});
    auto* s = openStock(line());
    EXPECT_FALSE(s->isShowingLocalOnly());
    EXPECT_FALSE(s->noticeLabel()->isVisibleTo(s));
    EXPECT_TRUE(s->itemBalancesArray().isEmpty()) << "the device's own record is not shown when the office answered";
    EXPECT_FALSE(s->isAllStoresSelected());
}

// Each way the back office can fail gives the device's first record, every store listed, and the notice.
enum class OfficeFailure { Error, QueryTimesOut, PingUnanswered, Unreachable };

class FailedOnlineQueryTest : public StockTest, public ::testing::WithParamInterface<OfficeFailure> {};

TEST_P(FailedOnlineQueryTest, ShowsTheLocalEntryWithANotice)
{
    // These rows would give three entries, so the single entry expected below has to come from the
    // local fallback.
    answerRows(kMixedAnswer);
    switch (GetParam()) {
    case OfficeFailure::Error:
        office->setError("procedure failed");
        break;
    case OfficeFailure::QueryTimesOut:
        // The ping answers (and is kept), the query then never does.
        ASSERT_TRUE(CheckConnection::sharedCheckConnection().isConnectionEnabledForSynchroUrl());
        // Going silent before the check would leave the ping unanswered too, and this case would
        // repeat the next one.
        office->setSilent(true);
        break;
    case OfficeFailure::PingUnanswered:
        // SetUp cleared the kept ping answer, so the screen has to ask again and the check itself
        // runs into the silence.
        office->setSilent(true);
        break;
    case OfficeFailure::Unreachable:
        office.reset();
        break;
    }
    auto* s = openStock(line());
    EXPECT_TRUE(s->isShowingLocalOnly());
    EXPECT_TRUE(s->noticeLabel()->isVisibleTo(s));
    EXPECT_EQ(s->noticeLabel()->text(), Language::translate("messageItemBalanceLocalOnly"));
    // HON has three local records, yet one entry is expected. The figure 7 checked below tells it
    // from batch H2 (2), from S2 (5) and from the sum for S1 (7 + 2 = 9).
    ASSERT_EQ(s->itemBalancesFilteredArray().size(), 1);
    EXPECT_TRUE(s->isAllStoresSelected());
    EXPECT_EQ(s->allStoreImageView()->currentState(), 4) << "ticked";
    EXPECT_EQ(s->cellForRow(0)->descrLabel()->text(), "Athens store");
    EXPECT_EQ(s->cellForRow(0)->valueLabel()->text(), "7") << "the first record (S1, batch H1)";
    EXPECT_FALSE(XLNProgressHUD::HUDForView(s->view())) << "the progress indicator went away";
}

INSTANTIATE_TEST_SUITE_P(EveryFailure, FailedOnlineQueryTest,
                         ::testing::Values(OfficeFailure::Error, OfficeFailure::QueryTimesOut,
                                           OfficeFailure::PingUnanswered, OfficeFailure::Unreachable),
                         [](const ::testing::TestParamInfo<OfficeFailure>& info) {
                             // GoogleTest appends this text to the test's name, so it has to be
                             // unique and free of spaces. The return after the switch covers a
                             // value outside the enum.
                             switch (info.param) {
                             case OfficeFailure::Error:
                                 return std::string("Error");
                             case OfficeFailure::QueryTimesOut:
                                 return std::string("QueryTimesOut");
                             case OfficeFailure::PingUnanswered:
                                 return std::string("PingUnanswered");
                             case OfficeFailure::Unreachable:
                                 return std::string("Unreachable");
                             }
                             return std::string("Unknown");
                         });

TEST_F(SalesItemBalanceTest, NoLocalRecordEitherGivesAnEmptyList)
{
    office->setError("procedure failed");
    // No balance record in the fixture has this item, so the fallback finds nothing; the screen
    // still counts as local only and finishes loading with an empty list.
    auto* s = openStock(line("NOSUCH"));
    EXPECT_TRUE(s->isShowingLocalOnly());
    EXPECT_TRUE(s->itemBalancesFilteredArray().isEmpty());
}

TEST_F(SalesItemBalanceTest, TillKeepsRunningWhileTheQueryWaits)
{
    ASSERT_TRUE(CheckConnection::sharedCheckConnection().isConnectionEnabledForSynchroUrl());
    office->setSilent(true);
    // openStock returns only after the entries came in, too late to see the loading state, so its
    // steps are repeated here without the wait.
    screen.reset(newFromXib<SalesItemBalanceViewController>());
    screen->setTempPtModel(line());
    QSignalSpy loaded(screen.get(), &SalesItemBalanceViewController::itemBalancesLoaded);
    screen->show();
    screen->loadViewIfNeeded();
    EXPECT_TRUE(screen->isLoading()) << "opening does not wait for the back office";
    EXPECT_TRUE(XLNProgressHUD::HUDForView(screen->view())) << "the progress indicator shows";
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // With a limit of 1 s for the query, a free event loop gives about 1000 / 50 = 20 ticks.
    // Asking for 5 leaves room for a slow machine, while a query that blocked this thread would
    // starve the timer.
    ticker.start(50);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_GE(ticks, 5) << "the event loop ran while the query waited";
    EXPECT_TRUE(screen->isShowingLocalOnly());
}

TEST_F(SalesItemBalanceTest, ClosedScreenDropsALateAnswer)
{
    ASSERT_TRUE(CheckConnection::sharedCheckConnection().isConnectionEnabledForSynchroUrl());
    office->setSilent(true);
    screen.reset(newFromXib<SalesItemBalanceViewController>());
    screen->setTempPtModel(line());
    screen->loadViewIfNeeded();
    // Closing proves something only while the query is under way, so the test stops here if
    // loading has already ended.
    ASSERT_TRUE(screen->isLoading());
    screen.reset();
    // The query's time limit passes; the answer finds no screen, says nothing and nothing breaks.
    ASSERT_TRUE(awaitBackgroundIdle()) << "the query never ended";
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

TEST_F(SalesItemBalanceTest, RowOpensTheStoreDetailAndBackReturns)
{
    answerRows(kMixedAnswer);
    auto* s = newFromXib<SalesItemBalanceViewController>();
    s->setTempPtModel(line());
    QSignalSpy loaded(s, &SalesItemBalanceViewController::itemBalancesLoaded);
    auto* stack = new XLNNavigationController(s);
    TopContainerViewController::presentVCWithSizeFromVC(stack, TopContainerViewController::AlmostFull, nullptr);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
    // Row 1 counts in the filtered list, where it is Patras (S2); in the full array index 1 is the
    // warehouse, so the check on selectedStoreObject catches a mix-up of the two.
    s->salesItemBalanceTableView()->selectRowAtIndexPath({0, 1}, true);
    ASSERT_EQ(stack->count(), 2);
    auto* details = qobject_cast<SalesItemBalanceDetailsViewController*>(stack->topViewController());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->selectedStoreObject(), s->itemBalancesFilteredArray().at(1));
    EXPECT_EQ(details->availableStoresArray(), s->itemBalancesFilteredArray());
    details->didBackButtonTapped(nullptr);
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->topViewController(), s);
}

} // namespace
