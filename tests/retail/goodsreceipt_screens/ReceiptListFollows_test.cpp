// The receipt list as the main menu shows it, with a receipt opened over it by a tap: what is done in the
// receipt shows in the list's rows as soon as the user is back, without pressing Search.

#include "ReceiptScreenFixture.h"

#include "support/Taps.h"

#include "retail/goodsreceipt/ui/ReceiptTranDetailCompletionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptTranMasterViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/AlertViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/PasswordVerifyViewController.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the receipt list by taps and checks both its rows, read back as text, and the database.
// openList() shows the list and waits until it and its receipts have loaded, openRow() opens a
// receipt from its row, answer() deals with an alert over it, and drawn() turns a section into one
// string to compare. Screens are found through top(), which looks at the sheet on top at that
// moment, so a step has to settle before the next one looks. Receipts must be in the database
// before openList(), as the test asks for no search after it.
class ReceiptListFollows : public ReceiptScreenTest {
protected:
    ReceiptTranMasterViewController* openList()
    {
        window->activateWindow();
        // The result is ignored on purpose: a window that is not active within 2 seconds does not
        // fail the test here.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get(), 2000);
        auto* list = newViewController<ReceiptTranMasterViewController>();
        // wait() counts a signal that arrives while it runs, so the search has to end after the
        // present call below has returned.
        QSignalSpy searched(list, &ModelSearchTableViewController::searchFinished);
        TopContainerViewController::presentVCWithSizeFromVC(list, TopContainerViewController::FullScreen, window.get());
        EXPECT_TRUE(searched.wait(60000));
        // The search ending does not mean the receipts' own reads have ended, so each is waited
        // for before any row is looked at.
        for (ReceiptTranDetailMethods* e : list->receiptTranDetailMethodsOriginArray())
            EXPECT_TRUE(QTest::qWaitFor([e] { return !e->isLoading(); }, 60000));
        Taps::settle();
        return list;
    }
    // The rows the list draws now in a section, sorted: "number" with "done" for the completed mark and
    // "delete" for a Delete that can be tapped.
    static QString drawn(ReceiptTranMasterViewController* list, int section)
    {
        QStringList out;
        XLNTableView* table = list->searchResultsTableView();
        // The section is checked first, so a section the table doesn't have gives an empty string
        // and is not asked for its rows.
        for (int row = 0; section < table->numberOfSections() && row < table->numberOfRowsInSection(section); ++row) {
            auto* cell = static_cast<ReceiptTranMasterTableViewCell*>(table->cellForRowAtIndexPath({section, row}));
            QString text = cell->idLabel()->text();
            // isVisibleTo(cell) asks whether the mark would show if the cell did, so a cell that
            // is itself off screen still reports its marks.
            if (cell->completeImageView()->isVisibleTo(cell))
                text += QStringLiteral(" done");
            if (cell->deleteButton()->isVisibleTo(cell) && cell->deleteButton()->isEnabled())
                text += QStringLiteral(" delete");
            out << text;
        }
        // Sorted as text, so the table's own order is not tested: "12 delete" comes before "9
        // delete".
        out.sort();
        return out.join(QStringLiteral(", "));
    }
    static ReceiptTranMasterTableViewCell* drawnCell(ReceiptTranMasterViewController* list, const QString& number)
    {
        // Looks through all sections, because a receipt changes section when completed or
        // reopened; null when no row has the number.
        XLNTableView* table = list->searchResultsTableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto* cell = static_cast<ReceiptTranMasterTableViewCell*>(table->cellForRowAtIndexPath({s, r}));
                if (cell->idLabel()->text() == number)
                    return cell;
            }
        }
        return nullptr;
    }
    template <class T>
    static T* top()
    {
        TopContainerViewController* sheet = Taps::topSheet();
        // Null both when no sheet is up and when the top one shows another kind of screen, so
        // callers can test for the screen they expect.
        return sheet ? qobject_cast<T*>(sheet->currentScreen()) : nullptr;
    }
    // Taps the answer of the alert on top.
    static bool answer(int action)
    {
        auto* alert = top<AlertViewController>();
        if (!alert || !alert->buttonForAction(action)) {
            ADD_FAILURE() << "no alert with that answer";
            return false;
        }
        const bool tapped = Taps::tap(alert->buttonForAction(action));
        // Settled before returning, so the caller's next top() sees what the answer led to.
        Taps::settle();
        return tapped;
    }
    static QString number(const std::shared_ptr<ReceiptTranMaster>& header) { return QString::number(*header->map()); }
    // Taps a row and waits for its receipt screen.
    static ReceiptTranDetailViewController* openRow(ReceiptTranMasterViewController* list, const QString& number)
    {
        ReceiptTranMasterTableViewCell* cell = drawnCell(list, number);
        if (!cell || !Taps::tap(cell->idLabel()))
            return nullptr;
        Taps::settle();
        auto* screen = top<ReceiptTranDetailViewController>();
        // A read that outlasts the wait records a failure, but the screen is still returned; null
        // means another screen, or none, is on top.
        if (screen) {
            EXPECT_TRUE(QTest::qWaitFor([screen] { return !screen->tranDetailMethods()->isLoading(); }, 60000));
        }
        Taps::settle();
        return screen;
    }
};

} // namespace

TEST_F(ReceiptListFollows, ACompletedOrReopenedReceiptChangesSectionAndDeleteAtOnce)
{
    const auto counted = makeReceipt("BARE", {}, {{"", "A", 2}}, {{"", "A", 2}});
    const auto waiting = makeReceipt("FREE", {}, {}, {});
    const auto closed = makeReceipt("DOCS", {}, {{"", "B", 1}}, {{"", "B", 1}});
    // Closed by SQL before the list opens, so its first search already finds this receipt
    // completed.
    db->exec("UPDATE receipt_tran_master SET is_closed = 1 WHERE map = ?", {*closed->map()});
    auto* list = openList();
    ASSERT_EQ(drawn(list, 0).count(QStringLiteral("delete")), 2);
    EXPECT_TRUE(drawn(list, 0).contains(number(counted) + " delete"));
    EXPECT_EQ(drawn(list, 1), number(closed) + " done");

    // Completed over the list: Next, Complete, the alert's answer, then the receipt's ✕.
    auto* screen = openRow(list, number(counted));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Taps::tap(screen->rightBarButton()));
    auto* completion = top<ReceiptTranDetailCompletionViewController>();
    ASSERT_NE(completion, nullptr);
    ASSERT_TRUE(Taps::tap(completion->rightBarButton()));
    ASSERT_TRUE(answer(AlertControllerMethods::ActionOK));
    // The same object as before, not just the same kind: the completion screen has gone and
    // uncovered the receipt it was opened from.
    ASSERT_EQ(top<ReceiptTranDetailViewController>(), screen);
    ASSERT_TRUE(Taps::tap(screen->leftBarButton()));
    Taps::settle();
    ASSERT_EQ(top<ReceiptTranMasterViewController>(), list);
    EXPECT_EQ(drawn(list, 0), number(waiting) + " delete");
    QStringList completed{number(counted) + " done", number(closed) + " done"};
    // drawn() sorts its rows as text, so the expected rows need the same sort whichever number
    // comes first.
    completed.sort();
    EXPECT_EQ(drawn(list, 1), completed.join(QStringLiteral(", ")));

    // Reopened with the policy's passkey: back among the pending ones, with a Delete that deletes.
    screen = openRow(list, number(closed));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Taps::tap(screen->unlockButton()));
    ASSERT_TRUE(answer(AlertControllerMethods::ActionYes));
    auto* prompt = top<PasswordVerifyViewController>();
    ASSERT_NE(prompt, nullptr);
    // The tap puts the cursor in the field, so that the typed passkey goes there.
    ASSERT_TRUE(Taps::tap(prompt->passwordTextField()));
    Taps::typeByHand(QStringLiteral("4321"), 0);
    Taps::pressKey(Qt::Key_Return);
    // The reopening may still be running when the key press returns, so the database is polled
    // until the receipt is open, before the screen is checked.
    QTRY_COMPARE_WITH_TIMEOUT(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*closed->map()}), 0, 60000);
    Taps::settle();
    ASSERT_EQ(top<ReceiptTranDetailViewController>(), screen);
    ASSERT_TRUE(Taps::tap(screen->leftBarButton()));
    Taps::settle();
    EXPECT_EQ(drawn(list, 1), number(counted) + " done");
    ASSERT_TRUE(drawn(list, 0).contains(number(closed) + " delete")) << drawn(list, 0).toStdString();
    // The assertion above has shown that this row is drawn, so drawnCell() does not return null
    // here.
    ASSERT_TRUE(Taps::tap(drawnCell(list, number(closed))->deleteButton()));
    ASSERT_TRUE(answer(AlertControllerMethods::ActionYes));
    // Checked in the database as well as in the list, since a row could vanish from the screen
    // while its receipt stayed stored.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master WHERE map = ?", {*closed->map()}), 0);
    EXPECT_EQ(drawn(list, 0), number(waiting) + " delete");
}
