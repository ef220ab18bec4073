/*
 * Opens the history list, the transaction picker and a cash-movement form, and fails with the
 * joined list of problem texts found in them. Each test hands FitCheck a window, a label, one
 * callback that opens the screen and returns the widget to examine, and one that takes it down.
 * What a screen shows is prepared before FitCheck is called, so the opening callback can run again
 * without seeding anything twice.
 */
#include "StoreTxFixture.h"
#include "support/FitCheck.h"

#include "core/DateTimeMethods.h"
#include "db/PersistentRecord.h"
#include "records/PaywayDoctype.h"
#include "retail/storetx/ui/StoreTransactionsHistoryViewController.h"
#include "retail/storetx/ui/TransactionDoctypeViewController.h"
#include "retail/storetx/ui/TransactionPickerViewController.h"
#include "ui/XLNNavigationController.h"

#include <QSignalSpy>

namespace {

class StoreTransactionsFitTest : public StoreTxFixture {
protected:
    // Events are processed after the dismissals so that closing work they queued runs before
    // another screen is opened.
    void closeAll()
    {
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
    }
};

TEST_F(StoreTransactionsFitTest, ListFitsEveryLanguageAndSize)
{
    const QString now = DateTimeMethods::getDateTimeStringFromDate(earlierToday());
    // Without a row the list would have no amount or type text to measure. The one timestamp fills
    // both date columns.
    db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
             "payway_doctype, payway, sign, value, map_tran_pos) VALUES "
             "(10, 'PDA1', 1, 'S1', 'CR1', 'U1', 0, ?, ?, 'CIN', '01', 1, 1250.5, 500)",
             {now, now});
    PersistentRecord::uncacheAllModels();
    // Shared by both callbacks: the first assigns it, the second deletes it. QPointer turns null
    // on deletion, so a repeated close would delete nothing.
    QPointer<XLNNavigationController> navigation;
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("store-transactions"),
        [&]() -> QWidget* {
            auto* list = newFromXib<StoreTransactionsHistoryViewController>();
            navigation = new XLNNavigationController(list, window.get());
            // Takes the window's size at each opening, so the list follows the size being checked.
            navigation->resize(window->size());
            navigation->show();
            GuiTestApplication::processEvents();
            return navigation;
        },
        [&] {
            delete navigation;
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

TEST_F(StoreTransactionsFitTest, PickerFitsEveryLanguageAndSize)
{
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("transaction-picker"),
        [&]() -> QWidget* {
            auto* picker = newFromXib<TransactionPickerViewController>();
            TopContainerViewController::presentVCWithSizeFromVC(picker, TopContainerViewController::BottomSheet,
                                                                 window.get());
            GuiTestApplication::processEvents();
            // Returns the window and not the picker, so the sheet around the picker is examined
            // too.
            return window.get();
        },
        [&] { closeAll(); });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

TEST_F(StoreTransactionsFitTest, CashMovementWithBalanceFitsEveryLanguageAndSize)
{
    // Prepared before the form opens, for the same register, CR2, that is filled in below.
    answerBalance("CR2", "100.00", "30.00");
    // Its amount reads in money (30,00 €) like the balance beside it.
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("cash-movement"),
        [&]() -> QWidget* {
            auto* form = newViewController<TransactionDoctypeViewController>();
            form->setPaywayDoctype(PaywayDoctype::cachedPaywayDoctypeForCode("TRF"));
            TopContainerViewController::presentVCWithSizeFromVC(form, TopContainerViewController::Large, window.get());
            GuiTestApplication::processEvents();
            // The spy exists before the values are applied; a signal sent while they are applied
            // would otherwise go unrecorded.
            QSignalSpy answered(form, &TransactionDoctypeViewController::balanceAnswerHandled);
            for (const auto& item : form->cellItems()) {
                if (item->columnName() == "cash_register")
                    form->applyColumnValueAndRefreshDisplayValue(item.get(), "CR2", true);
                if (item->columnName() == "value")
                    form->applyColumnValueAndRefreshDisplayValue(item.get(), 30.0, true);
            }
            // Runs an event loop for up to 60 seconds until the answer is handled, so the texts
            // are read with the balance in place.
            answered.wait(60000);
            GuiTestApplication::processEvents();
            return window.get();
        },
        [&] { closeAll(); },
        [](QWidget* shown) { return FitCheck::unreadableTexts(shown) + FitCheck::amountsWithoutCurrency(shown); });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

} // namespace
