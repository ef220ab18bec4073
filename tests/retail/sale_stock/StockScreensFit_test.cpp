/*
 * Opens the stock list and the store detail in four states and collects the texts that FitCheck
 * finds clipped. Each check gets one function that opens the view and one that closes it, and
 * opening builds a new screen with a new navigation stack. The problems of the four checks are
 * gathered in one list and reported together at the end.
 */
#include "StockFixture.h"

#include "support/FitCheck.h"

#include "records/Pt.h"
#include "retail/sale/ui/stock/SalesItemBalanceDetailsViewController.h"
#include "retail/sale/ui/stock/SalesItemBalanceViewController.h"
#include "ui/XLNNavigationController.h"

#include <QSignalSpy>

namespace {

using StockScreensFitTest = StockTest;

// The stock list (every store, a long warehouse name) and a store's detail with its map, and the list
// from this device's own record with its notice: every text readable in both languages at both sizes.
TEST_F(StockScreensFitTest, ListAndDetailFitInBothLanguagesAtBothSizes)
{
    // W9 comes last, so it is row 2 once every store is listed; S1 is row 0 either way.
    answerRows({{"1[:]S1", "2[:]", "3[:]R", "4[:]18", "5[:]9"},
                {"1[:]S2", "2[:]", "3[:]R", "4[:]7.5"},
                {"1[:]W9", "2[:]Κεντρική αποθήκη Ασπροπύργου και διανομής", "3[:]W", "4[:]12400"}});
    // Holds the stack of the latest showList call. A QPointer turns null when its object is
    // deleted, so it does not dangle after a close.
    QPointer<XLNNavigationController> stack;
    auto showList = [&](bool allStores) -> QWidget* {
        auto* list = newFromXib<SalesItemBalanceViewController>();
        list->setTempPtModel(line());
        QSignalSpy loaded(list, &SalesItemBalanceViewController::itemBalancesLoaded);
        stack = new XLNNavigationController(list);
        auto* container =
            TopContainerViewController::presentVCWithSizeFromVC(stack, TopContainerViewController::AlmostFull, window.get());
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(10000));
        // The tap toggles the switch, so it is left out when every store is listed already.
        if (allStores && !list->isAllStoresSelected())
            list->didAllStoreButtonTapped(nullptr);
        return container;
    };
    auto close = [&] {
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    };
    QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("stock_list"), [&] { return showList(true); }, close);
    problems += FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("stock_detail"),
        [&]() -> QWidget* {
            QWidget* container = showList(false);
            auto* list = qobject_cast<SalesItemBalanceViewController*>(stack->rootViewController());
            list->salesItemBalanceTableView()->selectRowAtIndexPath({0, 0}, true);
            GuiTestApplication::processEvents();
            return container;
        },
        close);
    problems += FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("stock_detail_nomap"),
        [&]() -> QWidget* {
            QWidget* container = showList(true);
            auto* list = qobject_cast<SalesItemBalanceViewController*>(stack->rootViewController());
            // Row 2 exists only with every store listed, hence showList(true) above. It is W9,
            // whose latitude and longitude are empty in the fixture.
            list->salesItemBalanceTableView()->selectRowAtIndexPath({0, 2}, true);
            GuiTestApplication::processEvents();
            return container;
        },
        close);
    // Set last: with the error in place, the lists opened above would show the device's own record
    // instead of the rows.
    office->setError("down");
    problems += FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("stock_list_local"), [&] { return showList(false); }, close);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
}

} // namespace
