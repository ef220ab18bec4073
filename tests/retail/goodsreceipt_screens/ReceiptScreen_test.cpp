/*
 * Drives the receipt screen by taps, key strokes, direct calls and notifications, and compares
 * what the cells show with the engine's visible rows and with the database tables. A test builds a
 * receipt, opens it with openScreen, acts on it and reads the result back through the helpers of
 * the class below. The engine member belongs to the latest screen, so a test that opens several
 * closes one and lets the event loop run before the next. Results of background work are awaited
 * with a time limit. The layout tests hand FitCheck one function that opens the screen and one
 * that clears it away, to be used for each language and size.
 */
#include "ReceiptScreenFixture.h"
#include "support/BackgroundIdle.h"

#include "support/FitCheck.h"
#include "support/Taps.h"

#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "db/DatabaseConnection.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/shell/SynchroRetail.h"
#include "core/NotificationCenter.h"
#include "records/Item.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ui/ReceiptListNotifications.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptManagementFilePreviewCells.h"
#include "ui/XLNTwoLineLabel.h"
#include "support/ShownName.h"
#include "ui/controls/FilePreviewObject.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailNotesEditViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ActionMenuButton.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/controls/PasswordVerifyViewController.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Adds the helpers that read the screen through its own tables, as a user would see it, where the
// engine's rows alone would not show a cell that was left undrawn.
class ReceiptScreen : public ReceiptScreenTest {
protected:
    // Keeps the order of the menu, so a comparison with a list checks the sequence of the entries
    // as well as their presence.
    static QList<int> menuCodes(ReceiptTranDetailViewController* screen)
    {
        QList<int> out;
        for (const auto& entry : screen->getMenuButtonItemsArray())
            out << entry->codeid();
        return out;
    }
    // Counts the rows that stand for no stored box too, so positions in the result equal row
    // numbers in the table. The cast is unchecked and relies on the table holding box cells alone.
    static QStringList boxTitles(ReceiptTranDetailViewController* screen)
    {
        QStringList out;
        XLNTableView* table = screen->boxesViewController()->boxTableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            out << static_cast<ReceiptTranDetailBoxTableViewCell*>(table->cellForRowAtIndexPath({0, row}))
                       ->boxNumberLabel()
                       ->text();
        return out;
    }
    // The row has to exist, as the cast checks nothing. A redraw may put another cell in the same
    // row, so tests ask again after a change, or keep a QPointer when they want to prove that the
    // cell stayed.
    static ReceiptTranDetailItemTableViewCell* itemCell(ReceiptTranDetailViewController* screen, int row)
    {
        return static_cast<ReceiptTranDetailItemTableViewCell*>(
            screen->itemsViewController()->itemsTableView()->cellForRowAtIndexPath({0, row}));
    }
    static QString texts(ReceiptTranDetailItemTableViewCell* cell)
    {
        return cell->docQtyLabel()->text() + "/" + cell->scanQtyLabel()->text() + "/" + cell->diffQtyLabel()->text();
    }
    // Gives null both when nothing is shown and when the top container holds another kind of
    // screen. Comparing with null therefore proves that a prompt is not on top, and comparing with
    // a known pointer proves that nothing covers it.
    template <class T>
    static T* topScreen()
    {
        const auto containers = TopContainerViewController::visibleContainers();
        return containers.isEmpty() ? nullptr : qobject_cast<T*>(containers.last()->containerXLNViewController());
    }
    // Call it before openScreen. The update changes the table alone, and the load brings is_closed
    // into the header object that openScreen then hands to the engine.
    void closeReceipt(const std::shared_ptr<ReceiptTranMaster>& header)
    {
        db->exec("UPDATE receipt_tran_master SET is_closed = 1 WHERE map = ?", {*header->map()});
        EXPECT_TRUE(header->load());
    }
};

} // namespace

// Two rows stand ahead of the stored boxes here: one for C, whose box text is empty, and one for
// D, whose box X9 has no row in receipt_tran_box. That is why B1 is row 2 and B2 row 3 in the
// tests that use this receipt.
TEST_F(ReceiptScreen, BoxesNarrowTheItemRowsWithTotalsAndDifferenceColours)
{
    auto* screen = openScreen(e1Receipt());
    // The language changes while the screen is already open, and the titles read next still have
    // to come out in English.
    Language::setCurrentLanguage(QStringLiteral("en"));
    ASSERT_NE(screen->boxesViewController(), nullptr);
    EXPECT_EQ(boxTitles(screen), (QStringList{"Without box number", "Unknown box", "B1", "B2"}));
    // The first box is chosen: its one row.
    auto* items = screen->itemsViewController();
    ASSERT_EQ(items->itemsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(itemCell(screen, 0)->itemCodeLabel()->text(), "C");
    EXPECT_EQ(itemCell(screen, 0)->diffQtyColorName(), "diffQtyLabelZeroTextColor");

    // B1 chosen in the list: one box at a time.
    XLNTableView* boxes = screen->boxesViewController()->boxTableView();
    boxes->selectRowAtIndexPath({0, 2}, true);
    EXPECT_EQ(boxes->indexPathsForSelectedRows().size(), 1);
    ASSERT_EQ(items->itemsTableView()->numberOfRowsInSection(0), 3);
    // An item found on one side only counts as 0 on the other: B was expected but not scanned, E
    // scanned but not expected. The difference is scanned minus expected, so E gives 1 - 0 = 1 and
    // takes the positive colour.
    const QStringList expected[] = {{"A", "10/8/-2", "diffQtyLabelNegativeTextColor"},
                                    {"B", "5/0/-5", "diffQtyLabelNegativeTextColor"},
                                    {"E", "0/1/1", "diffQtyLabelPositiveTextColor"}};
    for (int row = 0; row < 3; ++row) {
        auto* cell = itemCell(screen, row);
        EXPECT_EQ(cell->itemCodeLabel()->text(), expected[row][0]);
        EXPECT_EQ(texts(cell), expected[row][1]);
        EXPECT_EQ(cell->diffQtyColorName(), expected[row][2]);
    }
    // The totals add up the rows of the chosen box: 10 + 5 + 0 = 15 expected, 8 + 0 + 1 = 9
    // scanned, -2 - 5 + 1 = -6 difference. A and C from elsewhere in the receipt stay out.
    EXPECT_EQ(texts(items->itemsSummaryViewCell()), "15/9/-6");
    EXPECT_EQ(itemCell(screen, 0)->itemDescrLabel()->text(), "Olive oil");

    // The row filter narrows the rows and the totals follow; clearing it brings them back.
    items->filterTextFieldView()->setText("bread");
    // The filter text is in lower case and the description is "Bread", so the match ignores case.
    // The summary shrinks to that one row, B with 5/0/-5.
    EXPECT_EQ(items->itemsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(texts(items->itemsSummaryViewCell()), "5/0/-5");
    items->filterTextFieldView()->clearText();
    EXPECT_EQ(items->itemsTableView()->numberOfRowsInSection(0), 3);
}

// Checks how policy and state combine. Unlock needs a closed receipt and a passkey, so it shows
// for closed DOCS and FREE. Next follows the open state alone. Share shows for DOCS, the one
// policy seeded with allows_email = 1, whether the receipt is open or closed.
TEST_F(ReceiptScreen, StateDecidesUnlockNextShareAndMenu)
{
    struct Case {
        QString policy;
        bool closed;
        bool withDocs;
        bool receiptDoc, differenceDoc;
        bool unlockShown, nextEnabled, shareShown;
        // In these cases code 1 is present throughout, 0 goes with a source document, 2 with a
        // difference document, 3 with a receipt document, and 4 and 5 with an open receipt. FREE
        // closed with a receipt document alone therefore gives {1, 3}.
        QList<int> menu;
    } cases[] = {
        {"DOCS", false, true, false, false, false, true, true, {0, 1, 4, 5}},
        {"DOCS", true, true, true, true, true, false, true, {0, 1, 2, 3}},
        {"FREE", true, false, true, false, true, false, false, {1, 3}},
        {"BARE", true, false, false, false, false, false, false, {1}}, // no passkey: no unlock
        {"MERGE", false, false, false, false, false, true, false, {1, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy.toStdString() + (c.closed ? " closed" : " open"));
        auto header = makeReceipt(c.policy, {}, {{"", "A", 1}}, {});
        if (c.withDocs)
            db->exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, doc_seq_nr) "
                     "VALUES (?, 'PDA1', 1, 'DAP', 9001, 'BO', '2026-12-10 09:00:00.000', 77)",
                     {*header->map()});
        // 501 and 502 are keys of documents that this test never inserts. The menu has to list an
        // entry because the key is set, while choosing it must leave the receipt on top because
        // there is nothing to open.
        db->exec("UPDATE receipt_tran_master SET is_closed = ?, map_receipt = ?, map_difference = ? WHERE map = ?",
                 {c.closed ? 1 : 0, c.receiptDoc ? QVariant(501) : QVariant(), c.differenceDoc ? QVariant(502) : QVariant(),
                  *header->map()});
        // The states were written by SQL, so the header is read again before the screen is built
        // from it.
        EXPECT_TRUE(header->load());
        auto* screen = openScreen(header);
        // isVisibleTo asks whether the button would show once the screen does, so the answer
        // depends on the button's own state and not on whether the window is on display.
        EXPECT_EQ(screen->unlockButton()->isVisibleTo(screen), c.unlockShown);
        EXPECT_EQ(screen->xlnNavigationItem()->isRightBarButtonEnabled(), c.nextEnabled);
        EXPECT_EQ(screen->shareButton()->isVisibleTo(screen), c.shareShown);
        EXPECT_EQ(menuCodes(screen), c.menu);
        // Menu entries for documents the engine does not hold open nothing.
        screen->actionMenuButtonDidSelectActionDataPickerObject(
            screen->menuButton(), ActionMenuButton::createModelObjectForActionCodeId(ReceiptTranDetailViewController::MenuDifferenceDoc));
        EXPECT_EQ(topScreen<ReceiptTranDetailViewController>(), screen);
        // The next round replaces the engine, so this screen has to be gone by then; the wait lets
        // its posted events run.
        screen->closeVC();
        QTest::qWait(0);
    }
}

// Goes through one receipt in three stages: refused entries, an accepted passkey whose write
// fails, and an accepted passkey whose write succeeds. After each stage both the table and the
// Unlock button are checked, so that the screen cannot show a state the database does not have.
TEST_F(ReceiptScreen, UnlockTakesTheExactPasskeyAndAFailureIsShown)
{
    auto header = makeReceipt("DOCS", {}, {{"", "A", 2}}, {{"", "A", 2}});
    closeReceipt(header);
    auto* screen = openScreen(header);
    ASSERT_TRUE(screen->unlockButton()->isVisibleTo(screen));

    // Declining the question changes nothing.
    screen->didUnlockButtonTapped();
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleUnlockReceipt");
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
    // After a No the passkey prompt must not appear at all.
    EXPECT_EQ(topScreen<PasswordVerifyViewController>(), nullptr);

    screen->didUnlockButtonTapped();
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    auto* prompt = topScreen<PasswordVerifyViewController>();
    ASSERT_NE(prompt, nullptr);
    // "4321 " differs from the passkey by one trailing space, so it is refused only if the entry
    // is compared untrimmed; the empty text must not pass either. The prompt has to stay the same
    // object, open for another attempt.
    for (const QString& wrong : {QStringLiteral("1234"), QStringLiteral("4321 "), QStringLiteral("")}) {
        prompt->passwordTextField()->setText(wrong);
        prompt->verifyEnteredPassword();
        EXPECT_EQ(topScreen<PasswordVerifyViewController>(), prompt) << wrong.toStdString();
    }
    // Reopening writes in the background. Waiting for it to be idle gives a write wrongly started
    // by one of the refused entries time to reach the table before it is read.
    ASSERT_TRUE(awaitBackgroundIdle());
    EXPECT_EQ(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*header->map()}), 1);

    // A write that fails: said in an alert, the receipt stays closed.
    db->exec("CREATE TRIGGER refuse_reopen BEFORE UPDATE ON receipt_tran_master BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    prompt->passwordTextField()->setText("4321");
    prompt->verifyEnteredPassword();
    // The passkey was right, so the error can only come from the refused write. It arrives from
    // background work, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(AlertControllerMethods::visibleAlerts().size(), 1, 60000);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleError");
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    EXPECT_TRUE(screen->unlockButton()->isVisibleTo(screen));
    EXPECT_EQ(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*header->map()}), 1);

    db->exec("DROP TRIGGER refuse_reopen");
    // Goes straight to the prompt, as the question before it was covered above. The prompt is
    // looked up again, because the earlier pointer belongs to an attempt that is over.
    screen->presentPasswordVerificationVC();
    prompt = topScreen<PasswordVerifyViewController>();
    ASSERT_NE(prompt, nullptr);
    prompt->passwordTextField()->setText("4321");
    prompt->verifyEnteredPassword();
    // The table changes first and the screen follows, so the two are awaited one after the other.
    // Once Unlock has disappeared the screen has been redrawn, and Next and the menu can be read
    // without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*header->map()}), 0, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->unlockButton()->isVisibleTo(screen), 60000);
    EXPECT_TRUE(screen->xlnNavigationItem()->isRightBarButtonEnabled());
    EXPECT_TRUE(menuCodes(screen).contains(ReceiptTranDetailViewController::MenuAcceptAll));
}

// The reopen passkey is kept as its digest only, as the price password is: one that arrives in clear with a
// packet is digested on arrival (and any an older version stored, at start); the prompt still takes 4321 and
// refuses the stored text itself.
TEST_F(ReceiptScreen, TheReopenPasskeyIsKeptAsADigest)
{
    {
        // Plays the end of an "initial" packet that carried receipt_policy. The seeded rows still
        // hold 4321 in clear at this point, as if they had just arrived with it.
        SynchroRetail delegate;
        SynchroStatus arrived;
        arrived.packet = QStringLiteral("initial");
        arrived.tables = {QStringLiteral("receipt_policy")};
        delegate.synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(nullptr, arrived,
                                                                               DatabaseConnection::forCurrentThread());
    }
    // Two policies were seeded with this passkey, DOCS and FREE, and neither may keep it in clear.
    EXPECT_EQ(count("SELECT COUNT(*) FROM receipt_policy WHERE reopen_passkey = '4321'"), 0);
    Error error;
    const Rows stored = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT code, reopen_passkey FROM receipt_policy ORDER BY code"), {}, &error);
    QMap<QString, QString> passkeys;
    for (const Row& row : stored)
        passkeys.insert(row.value("code").toString(), row.value("reopen_passkey").toString());
    // The same passkey is checked for both policies by verifying it against the stored text, since
    // a salted digest cannot be compared with a fixed value.
    for (const QString& code : {QStringLiteral("DOCS"), QStringLiteral("FREE")}) {
        EXPECT_TRUE(PasswordDigest::isWellFormed(passkeys.value(code))) << code.toStdString();
        EXPECT_TRUE(PasswordDigest::verify(QStringLiteral("4321"), passkeys.value(code))) << code.toStdString();
    }
    // MERGE was seeded with NULL and BARE with an empty text. Both compare equal to QString(), so
    // this holds for either form. A digest made from "no passkey" would make a policy without one
    // look as if it could be unlocked.
    EXPECT_EQ(passkeys.value("MERGE"), QString()) << "no passkey stays none";
    EXPECT_EQ(passkeys.value("BARE"), QString());
    EXPECT_NE(passkeys.value("DOCS"), passkeys.value("FREE")) << "each digest has its own salt";

    // Digested already: the start's step leaves it as it is.
    ASSERT_TRUE(ReceiptPolicy::digestClearReopenPasskeysWithError(&error)) << error.detail().toStdString();
    // Looks for the very same text and does not just verify the passkey again: a second digest
    // would get a new salt, or be a digest of the digest, and this count would drop to 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM receipt_policy WHERE reopen_passkey = ?", {passkeys.value("DOCS")}), 1);
    // One stored in clear by an older version is digested at the start.
    db->exec("UPDATE receipt_policy SET reopen_passkey = '9876' WHERE code = 'FREE'");
    ASSERT_TRUE(ReceiptPolicy::digestClearReopenPasskeysWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM receipt_policy WHERE reopen_passkey = '9876'"), 0);
    // The step above wrote to the table, so a policy cached earlier could still carry the old
    // passkey. Dropping the cache makes the next lookup read the row again.
    ReceiptPolicy::uncacheClassModelDictionary();
    EXPECT_TRUE(PasswordDigest::verify(QStringLiteral("9876"), ReceiptPolicy::cachedReceiptPolicyForCode("FREE")->reopen_passkey()));

    auto header = makeReceipt("DOCS", {}, {{"", "A", 2}}, {{"", "A", 2}});
    closeReceipt(header);
    auto* screen = openScreen(header);
    ASSERT_TRUE(screen->unlockButton()->isVisibleTo(screen));
    screen->didUnlockButtonTapped();
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
    auto* prompt = topScreen<PasswordVerifyViewController>();
    ASSERT_NE(prompt, nullptr);
    // The first entry is the stored digest itself. Were the prompt to compare texts directly, it
    // would be accepted. The entries are typed and ended with Return, where the test above calls
    // the prompt's method.
    for (const QString& wrong : {passkeys.value("DOCS"), QStringLiteral("1234")}) {
        QTest::keyClicks(prompt->passwordTextField(), wrong);
        QTest::keyClick(prompt->passwordTextField(), Qt::Key_Return);
        EXPECT_EQ(topScreen<PasswordVerifyViewController>(), prompt);
    }
    EXPECT_EQ(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*header->map()}), 1);
    // Typed without clearing the field, so this also needs a refused entry not to stay in front of
    // the next one: "12344321" would be refused.
    QTest::keyClicks(prompt->passwordTextField(), QStringLiteral("4321"));
    QTest::keyClick(prompt->passwordTextField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*header->map()}), 0, 60000);
}

// Starts from A with 3 expected and 1 scanned. Opened from the scanned count of a row, the pad
// replaces that count: it begins with the present 1 and is not in adding mode, unlike the pad that
// merge mode opens after a scan.
TEST_F(ReceiptScreen, NumberPadTakesWholeCountsFromZero)
{
    auto header = makeReceipt("FREE", {}, {{"", "A", 3}}, {{"", "A", 1}});
    auto* screen = openScreen(header);
    auto* items = screen->itemsViewController();
    ASSERT_EQ(items->itemsTableView()->numberOfRowsInSection(0), 1);

    itemCell(screen, 0)->scanQtyButton()->click();
    NumPadViewController* pad = items->presentedNumPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->isAddingValue());
    EXPECT_EQ(pad->getNumberValue(), 1.0);

    // Empty Done changes nothing; a negative count is refused on the pad.
    pad->didClearTapped();
    // Done on a cleared pad must mean "no entry" and not zero, otherwise the sum would fall from 1
    // to 0.
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_EQ(count("SELECT sum(qty) FROM receipt_tran_detail2"), 1);
    itemCell(screen, 0)->scanQtyButton()->click();
    pad = items->presentedNumPad();
    ASSERT_NE(pad, nullptr);
    // The value is set directly, and Done has to refuse it with a text on the pad while the table
    // keeps its 1.
    pad->applySelectedNumber(-1);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    EXPECT_FALSE(pad->errorText().isEmpty());
    EXPECT_EQ(count("SELECT sum(qty) FROM receipt_tran_detail2"), 1);

    // A free receipt expects what was counted; the row's cell shows it in place.
    QPointer<ReceiptTranDetailItemTableViewCell> shown = itemCell(screen, 0);
    // The refused pad is still in use, so clearing it and typing goes on from there without
    // opening it again.
    pad->didClearTapped();
    pad->didDigitTapped(7);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    // Both figures are set to the typed number: the expected 3 becomes 7, and not 3 + 6 = 9. A
    // scan works differently and adds one to each, as the next test shows.
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), QStringList{"A 7/7/0"});
    // The same cell object has to be in the row. A table that rebuilt its cells would show the
    // right numbers and still fail here.
    EXPECT_EQ(itemCell(screen, 0), shown.data());
    EXPECT_EQ(texts(itemCell(screen, 0)), "7/7/0");
    EXPECT_EQ(texts(screen->itemsViewController()->itemsSummaryViewCell()), "7/7/0");
    EXPECT_EQ(count("SELECT sum(qty) FROM receipt_tran_detail2"), 7);
}

// Follows one list through a new item, a repeated item and a deletion. After each step it checks
// the texts, the positions and, for rows that the step did not touch, that the cell is still the
// same object.
TEST_F(ReceiptScreen, AScanRedrawsOnlyTheRowsItTouches)
{
    auto* screen = openScreen(makeReceipt("FREE", {}, {{"", "A", 2}, {"", "C", 3}, {"", "E", 1}}, {{"", "C", 1}}));
    auto* items = screen->itemsViewController();
    XLNTableView* table = items->itemsTableView();
    // What the list shows from the top down: code, numbers, the row the cell answers to, and a mark when selected.
    const auto shown = [table] {
        QTest::qWait(0);
        QList<ReceiptTranDetailItemTableViewCell*> cells;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            cells << static_cast<ReceiptTranDetailItemTableViewCell*>(table->cellForRowAtIndexPath({0, row}));
        // Sorting by the height at which the cells really lie reveals a cell drawn in the wrong
        // place. Asking by row number alone would return the expected order even then. The wait
        // above lets the layout finish before these positions are read.
        std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        QStringList out;
        for (auto* c : cells)
            out << QStringLiteral("%1 %2 @%3%4").arg(c->itemCodeLabel()->text(), texts(c)).arg(c->indexPath().row)
                       .arg(c->isSelected() ? "*" : "");
        return out;
    };
    ASSERT_EQ(shown(), (QStringList{"A 2/0/-2 @0", "C 3/1/-2 @1", "E 1/0/-1 @2"}));
    // A QPointer turns null when its cell is deleted. Comparing with it later fails for a rebuilt
    // row, even if the new cell happened to get the old address.
    const QPointer<ReceiptTranDetailItemTableViewCell> a = itemCell(screen, 0);
    const QPointer<ReceiptTranDetailItemTableViewCell> c = itemCell(screen, 1);
    const QPointer<ReceiptTranDetailItemTableViewCell> e = itemCell(screen, 2);

    // An item new to the receipt joins the list in its place, selected; the rows around it stay.
    items->itemSearchViewControllerDidSelectItem(items->itemSearchViewController(), Item::fetchItemWithCode("B"));
    // B goes between A and C by its code and starts with 1/1/0, since a free receipt expects what
    // it receives. C and E move from rows 1 and 2 to rows 2 and 3 and have to report the new
    // numbers, or a tap on them would act on a neighbour.
    EXPECT_EQ(shown(), (QStringList{"A 2/0/-2 @0", "B 1/1/0 @1*", "C 3/1/-2 @2", "E 1/0/-1 @3"}));
    EXPECT_EQ(itemCell(screen, 0), a.data());
    EXPECT_EQ(itemCell(screen, 2), c.data());
    EXPECT_EQ(itemCell(screen, 3), e.data());

    // An item already there: its row counts one more (and, the receipt being free, expects one more) and
    // takes the selection.
    items->itemSearchViewControllerDidSelectItem(items->itemSearchViewController(), Item::fetchItemWithCode("C"));
    // C goes from 3/1 to 4/2, so its difference stays -2, and the selection moves to it from B.
    // Its own cell is left out of the comparisons below, because this is the row that had to
    // change.
    EXPECT_EQ(shown(), (QStringList{"A 2/0/-2 @0", "B 1/1/0 @1", "C 4/2/-2 @2*", "E 1/0/-1 @3"}));
    EXPECT_EQ(itemCell(screen, 0), a.data());
    EXPECT_EQ(itemCell(screen, 3), e.data());
    // Expected 2 + 1 + 4 + 1 = 8 and scanned 0 + 1 + 2 + 0 = 3, a difference of -5.
    EXPECT_EQ(texts(items->itemsSummaryViewCell()), "8/3/-5");

    // A row deleted: the rows below move up and answer to their new numbers.
    ASSERT_TRUE(items->commitDeleteForRow(1));
    // Row 1 was B with 1/1/0, so both totals fall by one, from 8/3 to 7/2, and the difference
    // stays -5.
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), (QStringList{"A 2/0/-2", "C 4/2/-2", "E 1/0/-1"}));
    const QStringList after = shown();
    ASSERT_EQ(after.size(), 3);
    // startsWith leaves the selection mark open: which row is chosen after a deletion is not part
    // of this test.
    EXPECT_TRUE(after.at(0).startsWith("A 2/0/-2 @0"));
    EXPECT_TRUE(after.at(1).startsWith("C 4/2/-2 @1"));
    EXPECT_TRUE(after.at(2).startsWith("E 1/0/-1 @2"));
    EXPECT_EQ(itemCell(screen, 2), e.data());
    EXPECT_EQ(texts(items->itemsSummaryViewCell()), "7/2/-5");
}

// Covers the two ways a code reaches the search: keys ended by Return, and a text followed by the
// search button. It also covers the two outcomes: a free policy counts the item at once, while a
// merging one asks for the quantity first.
TEST_F(ReceiptScreen, ScannerInputAddsToTheBoxAndMergeModeAsksWithTheAddingPad)
{
    auto* screen = openScreen(makeReceipt("FREE", {}, {}, {}));
    // 1002 is the barcode of B. The receipt starts without lines, so the row seen below can only
    // come from this scan.
    ItemSearchViewController* search = screen->itemsViewController()->itemSearchViewController();
    // As a scanner types: digits, then Enter.
    QTest::keyClicks(search->searchField(), "1002");
    QTest::keyClick(search->searchField(), Qt::Key_Return);
    // A free receipt expects what it receives.
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), QStringList{"B 1/1/0"});
    screen->closeVC();
    QTest::qWait(0);

    // A new receipt under the policy seeded with merge_qty = 2. The first screen was closed
    // before, because opening this one replaces the engine it worked on.
    auto* merged = openScreen(makeReceipt("MERGE", {}, {}, {}));
    search = merged->itemsViewController()->itemSearchViewController();
    search->searchField()->setText("1003");
    search->searchBarSearchButtonClicked();
    // The pad opens once the rows are redrawn, adding to the count.
    QTRY_VERIFY_WITH_TIMEOUT(merged->itemsViewController()->presentedNumPad() != nullptr, 60000);
    NumPadViewController* pad = merged->itemsViewController()->presentedNumPad();
    EXPECT_TRUE(pad->isAddingValue());
    pad->didDigitTapped(4);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    // The scan itself must count nothing: 0 from the scan plus the typed 4 gives 4. If it had also
    // counted one piece, the sum would be 5.
    EXPECT_EQ(count("SELECT sum(qty) FROM receipt_tran_detail2 WHERE item = 'C'"), 4);
}

// A wrongly scanned row leaves by taps: the row, the red Delete, and the verb of the question naming it.
TEST_F(ReceiptScreen, AWronglyScannedRowIsDeletedByTapsAfterAQuestion)
{
    // The three rows come in code order, so row 1 is C, the cheese. The tests on deleting count on
    // this order when they pick a row by number.
    auto* screen = openScreen(makeReceipt("FREE", {}, {{"", "A", 2}, {"", "C", 3}, {"", "E", 1}}, {{"", "C", 1}}));
    auto* items = screen->itemsViewController();
    EXPECT_FALSE(items->deleteRowButton()->isEnabled()) << "no row chosen yet";
    ASSERT_TRUE(Taps::tap(itemCell(screen, 1)->itemCodeLabel()));
    ASSERT_TRUE(items->deleteRowButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(items->deleteRowButton()));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    // The question has to name the item by its description, so that the user can see which row is
    // about to go.
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains("Cheese"));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonBack"), Taps::topSheet()));
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), (QStringList{"A 2/0/-2", "C 3/1/-2", "E 1/0/-1"}));

    // Back kept the row chosen, so the button can be tapped again without picking the row anew.
    ASSERT_TRUE(Taps::tap(items->deleteRowButton()));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDeleteReceiptRow"), Taps::topSheet()));
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), (QStringList{"A 2/0/-2", "E 1/0/-1"}));
    // The deleted row was the chosen one. The choice has to go with it, or a second tap would
    // delete a row nobody picked.
    EXPECT_FALSE(items->deleteRowButton()->isEnabled());
}

// A row swiped to the left is chosen and asked about as the red Delete asks; a short drag asks nothing, and
// the rows of a completed receipt cannot be swiped away.
TEST_F(ReceiptScreen, ASwipedRowIsDeletedAfterTheSameQuestion)
{
    auto* screen = openScreen(makeReceipt("FREE", {}, {{"", "A", 2}, {"", "C", 3}, {"", "E", 1}}, {{"", "C", 1}}));
    auto* items = screen->itemsViewController();
    // 40 pixels is too short a way to count as a swipe, so no question may appear. The longer drag
    // below also drifts 6 pixels downwards, as a finger would, and still has to count.
    ASSERT_TRUE(Taps::drag(itemCell(screen, 1)->itemCodeLabel(), {-40, 0}));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    ASSERT_TRUE(Taps::drag(itemCell(screen, 1)->itemCodeLabel(), {-400, 6}));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains("Cheese"));
    EXPECT_TRUE(items->deleteRowButton()->isEnabled()) << "the swiped row is the chosen one";
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonBack"), Taps::topSheet()));
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), (QStringList{"A 2/0/-2", "C 3/1/-2", "E 1/0/-1"}));

    // This time the last row, E, is swiped and confirmed. It was not chosen beforehand, so the
    // swipe has to pick the row itself and not reuse C from the question answered with Back.
    ASSERT_TRUE(Taps::drag(itemCell(screen, 2)->itemCodeLabel(), {-400, 0}));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDeleteReceiptRow"), Taps::topSheet()));
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), (QStringList{"A 2/0/-2", "C 3/1/-2"}));
    screen->closeVC();
    QTest::qWait(0);

    const auto done = makeReceipt("FREE", {}, {{"", "A", 2}}, {});
    closeReceipt(done);
    auto* closed = openScreen(done);
    // The same long drag that brought the question on the open receipt. Here it must bring none,
    // and the row must keep its 2/0/-2.
    ASSERT_TRUE(Taps::drag(itemCell(closed, 0)->itemCodeLabel(), {-400, 0}));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), QStringList{"A 2/0/-2"});
}

// The faded Delete row says why, in the screen's language: no row chosen yet on an open receipt; on a
// completed one its rows stay until it is unlocked. Nothing is deleted.
TEST_F(ReceiptScreen, TheFadedDeleteRowSaysWhy)
{
    // Both receipts are made once and each is opened twice, once per language. Nothing in the loop
    // changes them, which is why one row is still expected at the end of each round.
    const auto open = makeReceipt("FREE", {}, {{"", "A", 2}}, {});
    const auto done = makeReceipt("FREE", {}, {{"", "C", 3}}, {});
    closeReceipt(done);
    const struct {
        const char* what;
        std::shared_ptr<ReceiptTranMaster> receipt;
        bool tapRow;
        const char* message;
    } cases[] = {{"open, no row chosen", open, false, "alertMessageChooseReceiptRowFirst"},
                 {"completed, a row chosen", done, true, "alertMessageReceiptCompletedRowsStay"}};
    for (const auto& c : cases) {
        for (const char* language : {"el", "en"}) {
            SCOPED_TRACE(std::string(c.what) + " " + language);
            Language::setCurrentLanguage(QString::fromLatin1(language));
            auto* screen = openScreen(c.receipt);
            auto* items = screen->itemsViewController();
            // On the completed receipt a row is tapped first. This rules out "no row chosen" as
            // the reason for the faded button and leaves the completed state.
            if (c.tapRow) {
                ASSERT_TRUE(Taps::tap(itemCell(screen, 0)->itemCodeLabel()));
            }
            ASSERT_FALSE(items->deleteRowButton()->isEnabled());
            // Qt gives no clicks to a disabled button, so the explanation depends on the tap being
            // handled separately from the button's own click.
            ASSERT_TRUE(Taps::tap(items->deleteRowButton()));
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().message, Language::translate(QString::fromLatin1(c.message)));
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            EXPECT_EQ(engine->visibleDetailObjectsArray().size(), 1);
            screen->closeVC();
            QTest::qWait(0);
        }
    }
    // The language is a static setting that outlives the test, so it is set to Greek again for the
    // tests that follow.
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// A completed receipt's faded Next says there is no next step and, where its policy has a passkey, that an
// unlock changes it; in the screen's language. The receipt stays on screen, completed.
TEST_F(ReceiptScreen, ACompletedReceiptsFadedNextSaysWhy)
{
    const struct {
        const char* policy;
        const char* message;
    } cases[] = {{"FREE", "alertMessageReceiptCompletedUnlockFirst"}, {"BARE", "alertMessageReceiptCompletedStays"}};
    // FREE has the passkey 4321, so its message may point to unlocking. BARE was seeded with an
    // empty one: it has no Unlock button, and advice to use it would lead nowhere.
    for (const auto& c : cases) {
        const auto receipt = makeReceipt(QString::fromLatin1(c.policy), {}, {{"", "A", 1}}, {});
        closeReceipt(receipt);
        for (const char* language : {"el", "en"}) {
            SCOPED_TRACE(std::string(c.policy) + " " + language);
            Language::setCurrentLanguage(QString::fromLatin1(language));
            auto* screen = openScreen(receipt);
            XLNButton* next = screen->rightBarButton();
            ASSERT_NE(next, nullptr);
            ASSERT_FALSE(next->isEnabled());
            ASSERT_TRUE(Taps::tap(next)) << "the faded Next is out of reach";
            QTest::qWait(0);
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1) << "the faded Next said nothing";
            EXPECT_EQ(alerts.first().message, Language::translate(QString::fromLatin1(c.message)));
            // The comparison above looks the text up on both sides, so a key without a translation
            // could pass it unnoticed. This shows that the language really has an entry for it.
            EXPECT_TRUE(Language::hasKey(QString::fromLatin1(c.message), QString::fromLatin1(language)));
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            // The answered alert must leave the receipt on top, with no step taken.
            EXPECT_EQ(topScreen<ReceiptTranDetailViewController>(), screen);
            screen->closeVC();
            QTest::qWait(0);
        }
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
}

// The word of a completed receipt's faded Next stands whole over the receipt, in both languages and sizes.
TEST_F(ReceiptScreen, ACompletedReceiptsNextWordStandsWhole)
{
    const auto receipt = makeReceipt(QStringLiteral("FREE"), {}, {{"", "A", 1}}, {});
    closeReceipt(receipt);
    // The first function opens the state to be judged and returns the widget to examine, the
    // second one clears it away. The alert lies over the receipt and not inside it, so the whole
    // window is returned here.
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), "receipt-completed-next-word",
        [&]() -> QWidget* {
            auto* screen = openScreen(receipt);
            XLNButton* next = screen->rightBarButton();
            EXPECT_TRUE(next && !next->isEnabled() && Taps::tap(next));
            QTest::qWait(0);
            EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "the faded Next said nothing";
            return window.get();
        },
        [] {
            // Alerts are answered until none is left, and only then are the containers dismissed.
            // The last wait lets them go before the next opening replaces the engine.
            while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
                QTest::qWait(0);
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            QTest::qWait(0);
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// In merge mode each scan opens the adding pad; the next item's code scanned into that pad is no quantity.
TEST_F(ReceiptScreen, TheNextScanIntoAnOpenAddingPadCountsItsItemAndNotAQuantity)
{
    // The first scan opens a pad for C. The second comes while that pad is still open and may have
    // the keyboard, so its digits could be taken for a quantity of 1002.
    auto* screen = openScreen(makeReceipt("MERGE", {}, {}, {}));
    screen->window()->activateWindow();
    // Keys go to the active window, so activation is given up to two seconds. The result is not
    // asserted, as some platforms never report a window as active.
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen->window(), 2000);
    Taps::scan(QStringLiteral("1003"), screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->itemsViewController()->presentedNumPad() != nullptr, 60000);
    QPointer<NumPadViewController> first = screen->itemsViewController()->presentedNumPad();

    Taps::scan(QStringLiteral("1002"), screen);
    // The first pad may be deleted or merely hidden, and either counts as closed. The QPointer
    // makes the check possible in both cases.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() || !first->isVisible(), 60000);
    // Nothing was typed for C, so its sum has to be 0. IFNULL is needed because sum over no rows
    // gives NULL and not 0.
    EXPECT_EQ(count("SELECT IFNULL(sum(qty), 0) FROM receipt_tran_detail2 WHERE item = 'C'"), 0)
        << "the code became a quantity of the item before";
    QTRY_VERIFY_WITH_TIMEOUT(screen->itemsViewController()->presentedNumPad() != nullptr, 60000);
    // If the first pad was deleted, its pointer is null and a shown pad differs from it. If it
    // still exists, the pad for B has to be another one.
    EXPECT_NE(screen->itemsViewController()->presentedNumPad(), first.data()) << "the scanned item is counted next";
    QStringList items;
    // Keeps the part before the space, the item code. The numbers are left open, as no quantity
    // has been given for B yet.
    for (const QString& row : rows(engine->visibleDetailObjectsArray()))
        items << row.section(QLatin1Char(' '), 0, 0);
    EXPECT_TRUE(items.contains(QStringLiteral("B"))) << items.join(QLatin1Char(',')).toStdString();
}

// Follows the notes of a receipt and of a box through discarding, saving and the completed state.
// The names of the notifications are collected in a list, so that an unwanted post shows up as
// well as a missing one.
TEST_F(ReceiptScreen, NotesAreSavedOnDoneOnlyAndReadOnlyOnceClosed)
{
    auto header = makeReceipt("DOCS", {"B1"}, {{"B1", "A", 1}}, {});
    auto* screen = openScreen(header);
    QStringList posted;
    QObject listener;
    NotificationCenter::defaultCenter().addObserver(&listener, ReceiptTranEditNotesNotif,
                                                    [&posted](const Notification& n) { posted << n.name; });

    // Closed without Done: nothing kept, nothing posted.
    auto* notes = static_cast<ReceiptTranDetailNotesEditViewController*>(screen->presentReceiptTranDetailNotesViewController());
    auto* cell = qobject_cast<ReceiptNotesEditTableViewCell*>(notes->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    cell->notesTextView()->setPlainText("Pallet damaged");
    notes->closeVC();
    QTest::qWait(0);
    // Closing without Done has to leave the notes in the engine's record untouched as well, or the
    // next save of that record would write them after all.
    EXPECT_TRUE(engine->tranMaster()->notes().isEmpty());
    EXPECT_TRUE(posted.isEmpty());

    notes = static_cast<ReceiptTranDetailNotesEditViewController*>(screen->presentReceiptTranDetailNotesViewController());
    cell = qobject_cast<ReceiptNotesEditTableViewCell*>(notes->tableView()->cellForRowAtIndexPath({0, 0}));
    cell->notesTextView()->setPlainText("Pallet damaged\nsecond line");
    notes->didDoneButtonTapped(nullptr);
    QTest::qWait(0);
    // The notes are stored as typed, with the line break inside the text.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master WHERE notes = 'Pallet damaged\nsecond line'"), 1);
    // Exactly one entry: neither the sheet closed before nor opening this one may have posted.
    EXPECT_EQ(posted, QStringList{ReceiptTranEditNotesNotif});

    // A box's notes from the box list: back-office notes shown read only, receipt notes typed.
    db->exec("UPDATE receipt_tran_box SET box_notes = 'Front door'");
    // The box notes were changed by SQL behind the engine's back, so the screen is opened anew to
    // read them.
    screen->closeVC();
    QTest::qWait(0);
    screen = openScreen(header);
    ASSERT_NE(screen->boxesViewController(), nullptr);
    auto* boxCell = static_cast<ReceiptTranDetailBoxTableViewCell*>(
        screen->boxesViewController()->boxTableView()->cellForRowAtIndexPath({0, 0}));
    // Row 0 is B1 here. The one line belongs to a stored box, so no row for missing or unknown
    // boxes precedes it as in the example receipt.
    ASSERT_EQ(boxCell->tranBox()->box_number(), "B1");
    auto* boxNotes = static_cast<ReceiptTranDetailNotesEditViewController*>(
        screen->boxesViewController()->presentNotesForCell(boxCell));
    // One row shows box_notes and the other edits box_notes_receipt. Two columns keep what came
    // with the box apart from what is typed at the till.
    ASSERT_EQ(boxNotes->tableView()->numberOfRowsInSection(0), 2);
    auto* shown = qobject_cast<ReceiptNotesEditTableViewCell*>(boxNotes->tableView()->cellForRowAtIndexPath({0, 0}));
    EXPECT_TRUE(shown->notesTextView()->isReadOnly());
    auto* typed = qobject_cast<ReceiptNotesEditTableViewCell*>(boxNotes->tableView()->cellForRowAtIndexPath({0, 1}));
    typed->notesTextView()->setPlainText("Checked");
    boxNotes->didDoneButtonTapped(nullptr);
    QTest::qWait(0);
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_box WHERE box_notes_receipt = 'Checked'"), 1);

    // Closed: read only, Done disabled and inert.
    screen->closeVC();
    QTest::qWait(0);
    closeReceipt(header);
    screen = openScreen(header);
    notes = static_cast<ReceiptTranDetailNotesEditViewController*>(screen->presentReceiptTranDetailNotesViewController());
    cell = qobject_cast<ReceiptNotesEditTableViewCell*>(notes->tableView()->cellForRowAtIndexPath({0, 0}));
    // Completed notes can still be opened and read. The text typed earlier has to be there, but
    // neither the field nor Done may take a change.
    EXPECT_TRUE(cell->notesTextView()->isReadOnly());
    EXPECT_FALSE(notes->xlnNavigationItem()->isRightBarButtonEnabled());
    EXPECT_EQ(cell->notesTextView()->toPlainText(), "Pallet damaged\nsecond line");
}

// The mark is written as soon as it is clicked. When the write is refused, the box on screen has
// to return to what the table holds.
TEST_F(ReceiptScreen, CompletedMarkSavesOrRevertsAndPseudoBoxesHaveNoButtons)
{
    auto* screen = openScreen(e1Receipt());
    XLNTableView* table = screen->boxesViewController()->boxTableView();
    auto cellAt = [table](int row) { return static_cast<ReceiptTranDetailBoxTableViewCell*>(table->cellForRowAtIndexPath({0, row})); };
    // Rows 0 and 1 stand for lines without a stored box. There is no receipt_tran_box row that
    // could keep a mark or notes for them, so they offer neither button.
    for (int row : {0, 1}) {
        EXPECT_FALSE(cellAt(row)->completedButton()->isVisibleTo(cellAt(row)));
        EXPECT_FALSE(cellAt(row)->notesButton()->isVisibleTo(cellAt(row)));
    }
    ReceiptTranDetailBoxTableViewCell* b1 = cellAt(2);
    EXPECT_TRUE(b1->completedButton()->isVisibleTo(b1));
    b1->completedButton()->click();
    EXPECT_EQ(count("SELECT completed FROM receipt_tran_box WHERE box_number = 'B1'"), 1);

    db->exec("CREATE TRIGGER refuse_box BEFORE UPDATE ON receipt_tran_box BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    // B1 is already marked, so this click would clear it, and the trigger refuses the write. The
    // box must go back to 1. value_or(-1) keeps an unset mark from passing as 0 or 1.
    b1->completedButton()->click();
    EXPECT_EQ(b1->tranBox()->completed().value_or(-1), 1);
    EXPECT_EQ(count("SELECT completed FROM receipt_tran_box WHERE box_number = 'B1'"), 1);
    ASSERT_FALSE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().last().titleKey, "alertTitleError");
}

// A is 3/3/0 and B is 2/0/-2, so a filter on the state of the difference can tell the two rows
// apart.
TEST_F(ReceiptScreen, StatusFilterAppliesOnlyOneChosenEntry)
{
    auto* screen = openScreen(makeReceipt("FREE", {}, {{"", "A", 3}, {"", "B", 2}}, {{"", "A", 3}}));
    const auto filters = ReceiptTranDetailViewController::statusFilterPickers();
    ASSERT_GE(filters.size(), 3);
    // The dictionary maps a section number to its chosen entries. Section 0 with exactly one entry
    // is applied, and the third picker leaves B alone.
    screen->filterViewControllerDidApplyFilterDictionary(nullptr, {}, {{0, {filters.at(2)}}});
    EXPECT_EQ(engine->statusFilter(), uint(filters.at(2)->codeid()));
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), QStringList{"B 2/0/-2"});
    // Two entries, and below none at all, give no single status to filter by. Both calls have to
    // leave the earlier filter in force, which the last line checks.
    screen->filterViewControllerDidApplyFilterDictionary(nullptr, {}, {{0, {filters.at(0), filters.at(1)}}});
    screen->filterViewControllerDidApplyFilterDictionary(nullptr, {}, {{0, {}}});
    EXPECT_EQ(engine->statusFilter(), uint(filters.at(2)->codeid()));
}

// A screen that is not visible only notes that it is out of date, and redraws when it appears
// again.
TEST_F(ReceiptScreen, ARefreshWhileCoveredWaitsForTheNextAppearance)
{
    auto header = makeReceipt("FREE", {}, {{"", "A", 1}}, {});
    auto* screen = openScreen(header);
    screen->hide();
    db->exec("UPDATE receipt_tran_master SET is_closed = 1");
    // Reloads the engine's own record, so the data is already completed when the notification goes
    // out. From here the screen is the only part that is behind.
    EXPECT_TRUE(engine->tranMaster()->load());
    NotificationCenter::defaultCenter().postNotificationName(RECEIPT_TRAN_FINALIZED_NOTIF);
    EXPECT_TRUE(screen->shouldRefreshVC());
    // Next is still enabled although the receipt is completed: proof that the hidden screen was
    // not redrawn. After show the flag is cleared and Next is off.
    EXPECT_TRUE(screen->xlnNavigationItem()->isRightBarButtonEnabled());
    screen->show();
    QTest::qWait(0);
    EXPECT_FALSE(screen->shouldRefreshVC());
    EXPECT_FALSE(screen->xlnNavigationItem()->isRightBarButtonEnabled());
}

TEST_F(ReceiptScreen, FitsInEveryLanguageAndSize)
{
    // One receipt serves all openings, since opening and closing the screen changes nothing in it.
    // The screen itself is returned, as nothing lies over it here.
    const auto header = e1Receipt();
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), "receipt-screen", [&]() -> QWidget* { return openScreen(header); },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            QTest::qWait(0);
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// Once completed the bar also offers Unlock: with it, "Filters" and every other caption still read whole.
TEST_F(ReceiptScreen, ACompletedReceiptFitsInEveryLanguageAndSize)
{
    const auto header = e1Receipt();
    // Closing must come before the openings below. The example receipt uses DOCS, whose passkey
    // makes Unlock appear; under a policy without one the bar would have a button less to fit in.
    closeReceipt(header);
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), "receipt-screen-completed", [&]() -> QWidget* { return openScreen(header); },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            QTest::qWait(0);
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// A box's notes sheet, with the notes that came with the box and the ones typed here, stands whole above
// the window's bottom edge: its last box and its Done are never cut.
TEST_F(ReceiptScreen, BoxNotesSheetStandsWholeInEveryLanguageAndSize)
{
    auto header = makeReceipt("DOCS", {"B1"}, {{"B1", "A", 1}}, {});
    // Both kinds of notes are filled and the first has two lines, so the sheet has to find room
    // for its two fields with text in each.
    db->exec("UPDATE receipt_tran_box SET box_notes = 'Front door\nsecond line', box_notes_receipt = 'Checked'");
    // Passes a check of its own as the last argument, one that reports cut parts too. The sheet
    // lies over the receipt, so the window is what gets examined.
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), "receipt-box-notes",
        [&]() -> QWidget* {
            auto* screen = openScreen(header);
            auto* boxCell = static_cast<ReceiptTranDetailBoxTableViewCell*>(
                screen->boxesViewController()->boxTableView()->cellForRowAtIndexPath({0, 0}));
            screen->boxesViewController()->presentNotesForCell(boxCell);
            QTest::qWait(0);
            return window.get();
        },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            QTest::qWait(0);
        },
        &FitCheck::unreadableOrCut);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// The search narrows the box list itself, where a tap in that list merely chooses a box. Picking
// B1 therefore has to change the list, the item rows and the Clear button together.
TEST_F(ReceiptScreen, BoxSearchPicksOneStoredBoxAndClearingShowsThemAll)
{
    auto* screen = openScreen(e1Receipt());
    ReceiptTranDetailBoxViewController* boxes = screen->boxesViewController();
    ASSERT_NE(boxes, nullptr);
    boxes->boxTableView()->selectRowAtIndexPath({0, 3}, true); // B2
    ModelDataPickerTableViewController* picker = boxes->didSearchButtonTapped();
    ASSERT_NE(picker, nullptr);
    // The stored boxes only, the chosen one marked.
    const auto entries = picker->modelDataPicker()->modelResultsArray();
    // The list shows four rows, but the picker offers two: the rows for missing and unknown boxes
    // are no stored boxes and cannot be picked.
    ASSERT_EQ(entries.size(), 2);
    const auto chosen = picker->modelDataPicker()->selectedItemsArray();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first()->objectRecord<ReceiptTranBox>()->box_number(), "B2");

    // B2 is still marked at this point. Choosing B1 has to take its place and not join it, so the
    // filter below reads "B1" alone.
    picker->modelDataPicker()->selectObject(entries.first()); // B1
    picker->didDoneButtonTapped(nullptr);
    QTest::qWait(0);
    EXPECT_EQ(engine->boxFilterString(), "B1");
    EXPECT_EQ(boxes->boxTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), (QStringList{"A 10/8/-2", "B 5/0/-5", "E 0/1/1"}));
    EXPECT_TRUE(boxes->clearButton()->isVisibleTo(boxes));

    boxes->didClearButtonTapped();
    EXPECT_FALSE(engine->hasBoxFilter());
    // Clearing brings back the two rows without a stored box as well as B1 and B2, which makes
    // four.
    EXPECT_EQ(boxes->boxTableView()->numberOfRowsInSection(0), 4);
    EXPECT_FALSE(boxes->clearButton()->isVisibleTo(boxes));
}

TEST_F(ReceiptScreen, TheTypedBarcodePanelTakesTheRoomAndGivesItBack)
{
    auto* screen = openScreen(e1Receipt());
    auto* items = screen->itemsViewController();
    ItemSearchViewController* search = items->itemSearchViewController();
    // Taken before the panel opens, because the box list is hidden while the panel is shown and
    // its width then says nothing useful.
    const int leftWidth = screen->leftContainerView()->width();
    search->presentBarcodeScanner(true);
    // The search area gets its room by a larger maximum height, while the box list, the top bar
    // and the navigation bar are hidden to give way. All of these have to be undone below.
    EXPECT_EQ(items->itemSearchContainerView()->maximumHeight(), ReceiptTranDetailItemViewController::ScannerShownSearchHeight);
    EXPECT_FALSE(screen->leftContainerView()->isVisible());
    EXPECT_FALSE(screen->topContainerView()->isVisible());
    EXPECT_TRUE(screen->isNavigationBarHidden());
    search->presentBarcodeScanner(false);
    QTest::qWait(0);
    EXPECT_EQ(items->itemSearchContainerView()->maximumHeight(), ReceiptTranDetailItemViewController::ScannerHiddenSearchHeight);
    EXPECT_TRUE(screen->leftContainerView()->isVisible());
    EXPECT_TRUE(screen->topContainerView()->isVisible());
    EXPECT_FALSE(screen->isNavigationBarHidden());
    // Kept for the process: a later screen opens with the same box list width.
    ASSERT_TRUE(ReceiptTranDetailViewController::storedLeftContainerWidth().has_value());
    // Equal to the width measured at the start, so hiding the box list has not overwritten the
    // stored width with that of a collapsed one.
    EXPECT_EQ(*ReceiptTranDetailViewController::storedLeftContainerWidth(), leftWidth);
}

namespace {

// Relative luminance as WCAG defines it: each channel is made linear, then weighted by how bright
// the eye sees it. The weights add up to 1, so black gives 0 and white gives 1.
double receiptLuminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The WCAG contrast ratio. Taking the larger value on top makes the order of the colours
// irrelevant. Equal colours give 1, and black on white gives 1.05 / 0.05 = 21.
double receiptContrast(const QColor& a, const QColor& b)
{
    const double la = receiptLuminance(a), lb = receiptLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The chosen item row is drawn light enough that its code, description and counts keep a readable contrast
// (4.5:1): the strongest text pixel of each label is measured against the row's own background.
TEST_F(ReceiptScreen, TheChosenItemRowKeepsEveryTextReadable)
{
    auto* screen = openScreen(e1Receipt());
    screen->boxesViewController()->boxTableView()->selectRowAtIndexPath({0, 2}, true);
    auto* cell = itemCell(screen, 0);
    ASSERT_TRUE(cell);
    cell->setSelected(true);
    // Lets the change of colours be painted before the picture is taken, otherwise it could show
    // the row as it was before the selection.
    GuiTestApplication::processEvents();
    const QImage shot = cell->grab().toImage();
    // Sampled two pixels from the left edge at half height, a place expected to be free of text.
    // All ratios below are measured against this one colour.
    const QColor background = shot.pixelColor(2, cell->height() / 2);
    for (XLNLabel* label : {cell->itemCodeLabel(), cell->itemDescrLabel(), cell->docQtyLabel(), cell->scanQtyLabel()}) {
        SCOPED_TRACE(label->objectName().toStdString() + " " + label->text().toStdString());
        // The label's area is moved into the coordinates of the cell and cut to the picture, so no
        // pixel outside the image is asked for.
        const QRect area = QRect(label->mapTo(cell, QPoint(0, 0)), label->size()).intersected(shot.rect());
        // Starts at the contrast of a colour with itself. A label without any visible text stays
        // near 1 and fails, so the check cannot pass on an empty row.
        double best = 1.0;
        // The strongest pixel counts, because the smoothed edges of letters are mixed with the
        // background and would pull an average down.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, receiptContrast(shot.pixelColor(x, y), background));
        EXPECT_GE(best, 4.5);
    }
}

// Item names read from their start: each on at most two lines within its room; a longer name gives way to
// "…" at its end, never inside.
TEST_F(ReceiptScreen, ItemNamesReadFromTheirStartAndGiveWayOnlyAtTheirEnd)
{
    // A and B get long names that differ only at their very end, in the size. E gets a phrase
    // repeated twelve times, far more than two lines can hold, so that shortening is certain
    // there.
    db->exec("UPDATE item SET descr = 'Ελαιόλαδο παρθένο εξαιρετικό Κρήτης ψυχρής έκθλιψης - 1 kg' WHERE code = 'A'");
    db->exec("UPDATE item SET descr = 'Ελαιόλαδο παρθένο εξαιρετικό Κρήτης ψυχρής έκθλιψης - 5 lt' WHERE code = 'B'");
    db->exec("UPDATE item SET descr = '" + QString("Πολύ μακριά περιγραφή ").repeated(12) + "' WHERE code = 'E'");
    auto* screen = openScreen(e1Receipt());
    screen->boxesViewController()->boxTableView()->selectRowAtIndexPath({0, 2}, true);
    GuiTestApplication::processEvents();
    ASSERT_EQ(screen->itemsViewController()->itemsTableView()->numberOfRowsInSection(0), 3);
    QStringList shown;
    for (int row = 0; row < 3; ++row) {
        XLNLabel* label = itemCell(screen, row)->itemDescrLabel();
        // The label's text carries its own line breaks, so splitting at them gives the lines as
        // drawn, and each can be measured against the width of the label.
        const QStringList parts = label->text().split('\n');
        EXPECT_LE(parts.size(), 2);
        EXPECT_GE(label->height(), parts.size() * label->fontMetrics().lineSpacing()) << "no line is cut below";
        for (const QString& line : parts)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        shown << label->text();
        // The tooltip serves as the full name with which the shown text is compared.
        expectReadsFromItsStart(label->text(), label->toolTip());
    }
    // Row 2 of B1 is E, the name that cannot fit.
    EXPECT_TRUE(shown.at(2).endsWith(QStringLiteral("…"))) << shown.at(2).toStdString();

    // The printed report's row gives the same name two lines and cuts none of its texts.
    for (int row = 0; row < 2; ++row) {
        // The report's cell is built here without a report around it, on the object of the same
        // table row. It is 520 pixels wide and 64 high, the height also given to the entry, and is
        // shown so that its texts are laid out before they are measured.
        auto entry = FilePreviewObject::create();
        entry->setObject(QVariant::fromValue(itemCell(screen, row)->tranDetailObject()));
        entry->setHeight(64);
        ReceiptManagementFilePreviewCollectionViewCell cell;
        cell.loadWithFilePreviewObject(entry);
        cell.resize(520, 64);
        cell.show();
        GuiTestApplication::processEvents();
        const QStringList clipped = FitCheck::clippedTexts(&cell);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
        // This label shortens its own text, so the complete name is asked from it and not from a
        // tooltip.
        auto* name = cell.findChild<XLNTwoLineLabel*>();
        ASSERT_TRUE(name);
        expectReadsFromItsStart(name->text(), name->fullText());
    }
}

// A search with a box chosen lists the box's own items first, marked; when only one of them matches, only
// that one, so Enter takes it.
TEST_F(ReceiptScreen, TheItemSearchPutsTheChosenBoxsItemsFirst)
{
    auto* screen = openScreen(e1Receipt());
    screen->window()->activateWindow();
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen->window(), 2000);
    ItemSearchViewController* search = screen->itemsViewController()->itemSearchViewController();
    XLNTableView* boxes = screen->boxesViewController()->boxTableView();
    // Finds a box by its title, so the test does not depend on row numbers. It gives the label and
    // not the cell, because the tap is aimed at the text.
    auto boxCell = [&](const QString& number) -> QWidget* {
        for (int row = 0; row < boxes->numberOfRowsInSection(0); ++row) {
            auto* cell = static_cast<ReceiptTranDetailBoxTableViewCell*>(boxes->cellForRowAtIndexPath({0, row}));
            if (cell->boxNumberLabel()->text() == number)
                return cell->boxNumberLabel();
        }
        return nullptr;
    };
    // A result line holds several columns parted by three spaces. The first part is kept, the code
    // with its mark, as in "✓ A".
    auto listed = [&] {
        QStringList out;
        for (int row = 0; row < search->resultsList()->count(); ++row)
            out << search->resultsList()->item(row)->text().section(QStringLiteral("   "), 0, 0);
        return out;
    };
    // "100" starts the barcodes of all five items, so the order and the marks come from the box
    // alone. B1 has A, B and E, where E counts although it was only scanned; C and D follow
    // unmarked. B2 has just A, so the list shrinks to that one.
    const struct {
        const char* box;
        QStringList rows;
    } cases[] = {{"B1", {"✓ A", "✓ B", "✓ E", "C", "D"}}, {"B2", {"✓ A"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        ASSERT_TRUE(Taps::tap(boxCell(QString::fromLatin1(c.box))));
        Taps::settle();
        ASSERT_TRUE(Taps::tap(search->searchField()));
        Taps::typeByHand(QStringLiteral("100"), 0);
        // The catalogue may still be read in the background: the cashier waits for the list as well.
        (void)QTest::qWaitFor([&] { return listed() == c.rows; }, 10000);
        EXPECT_EQ(listed(), c.rows);
        // Emptied for the next round, as typing adds to what is in the field.
        search->searchField()->clear();
    }
    // The box's row, tapped, counts one more of it in the box.
    Taps::typeByHand(QStringLiteral("100"), 0);
    // The loop ended with B2, which is still the chosen box, so the search gives A alone and the
    // tap has to count in B2.
    QListWidget* results = search->resultsList();
    (void)QTest::qWaitFor([&] { return results->count() == 1; }, 10000);
    ASSERT_EQ(results->count(), 1);
    // List entries are no widgets of their own, so the tap goes to the list's viewport at the
    // middle of the entry.
    ASSERT_TRUE(Taps::tap(results->viewport(), results->visualItemRect(results->item(0)).center()));
    // The example receipt has 5 scanned pieces of A in B2, and the tap makes 6. The 8 pieces in B1
    // stay out through the condition on the box.
    EXPECT_EQ(count("SELECT sum(qty) FROM receipt_tran_detail2 WHERE item = 'A' AND box_number = 'B2'"), 6);
}

// A code that finds no item says so under the scan field, in its own room: the message is drawn over
// neither the field nor the rows below, at both sizes and in both languages.
TEST_F(ReceiptScreen, NoItemFoundStandsUnderTheScanFieldNotOverIt)
{
    const auto header = e1Receipt();
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), "receipt-no-item-found",
        [&]() -> QWidget* {
            auto* screen = openScreen(header);
            ItemSearchViewController* search = screen->itemsViewController()->itemSearchViewController();
            // No seeded item has this as its code, barcode or description, so the search has to
            // end with the message.
            search->searchField()->setText("NOSUCHCODE");
            search->searchBarSearchButtonClicked();
            // Waits twice, so that layout work posted while the message appears is also done
            // before anything is measured.
            QTest::qWait(0);
            QTest::qWait(0);
            EXPECT_TRUE(search->messageLabel()->isVisible());
            // The screen is returned and not the window, because the check below casts its
            // argument back to the screen to reach the labels.
            return screen;
        },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            QTest::qWait(0);
        },
        [](QWidget* root) {
            auto* screen = qobject_cast<ReceiptTranDetailViewController*>(root);
            QStringList found = FitCheck::notWholeOnScreen(root);
            ItemSearchViewController* search = screen->itemsViewController()->itemSearchViewController();
            QWidget* bar = screen->itemsViewController()->itemSearchContainerView();
            // The message and the field are both moved into the coordinates of the search bar.
            // Only in the same coordinates can they be compared with each other and with the bar.
            const QRect message(search->messageLabel()->mapTo(bar, QPoint(0, 0)), search->messageLabel()->size());
            const QRect field(search->searchField()->mapTo(bar, QPoint(0, 0)), search->searchField()->size());
            if (message.intersects(field))
                found << QStringLiteral("the message lies over the scan field");
            // The report gives the visible part: in a bar 60 high, a message starting at 50 and 20
            // high is shown with "10 px of 20".
            if (!bar->rect().contains(message))
                found << QStringLiteral("the message is cut by the search bar (%1 px of %2)")
                             .arg(bar->height() - message.top()).arg(message.height());
            // Guards against a layout that finds room for the message by shrinking the field below
            // the size a finger can hit.
            if (search->searchField()->height() < XLNMinimumTouchSize)
                found << QStringLiteral("the scan field is squeezed to %1 px").arg(search->searchField()->height());
            return found;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}
