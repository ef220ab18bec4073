// A wedge scanner types into whatever has the focus: its codes reach the receipt's scan whether the receipt
// is still being read or the cursor was left in the filter or a notes box.

#include "ReceiptScreenFixture.h"

#include "support/Taps.h"

#include "concurrent/BackgroundWork.h"
#include "core/Language.h"
#include "db/RefusedReads.h"
#include "records/Item.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailNotesEditViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/FilterButton.h"
#include "ui/controls/SearchTextFieldView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

class ReceiptScans : public ReceiptScreenTest {
protected:
    static void activate(QWidget* screen)
    {
        screen->window()->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen->window(), 2000);
    }
    static QString textOf(QWidget* field)
    {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            return line->text();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            return plain->toPlainText();
        return {};
    }
    // The notes box that takes typing on the sheet shown last.
    static QPlainTextEdit* typedNotesBox()
    {
        const auto sheets = TopContainerViewController::visibleContainers();
        if (sheets.isEmpty())
            return nullptr;
        for (auto* cell : sheets.last()->findChildren<ReceiptNotesEditTableViewCell*>()) {
            if (!cell->notesTextView()->isReadOnly() && cell->notesTextView()->isVisible())
                return cell->notesTextView();
        }
        return nullptr;
    }
    qint64 scannedE() { return count("SELECT IFNULL(sum(qty), 0) FROM receipt_tran_detail2 WHERE item = 'E'"); }

    // The receipt's lines screen on a new engine, shown over the window.
    ReceiptTranDetailViewController* presentReceiptScreen()
    {
        engine = std::make_unique<ReceiptTranDetailMethods>();
        auto* screen = newViewController<ReceiptTranDetailViewController>();
        screen->loadWithReceiptTranDetailMethods(engine.get());
        TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::AlmostFull, window.get());
        QTest::qWait(0);
        return screen;
    }
};

} // namespace

// Codes scanned the moment a long receipt opens, before its lines are read, are counted once they are, each
// once; a closed receipt takes none.
TEST_F(ReceiptScans, ScansWhileTheReceiptLoadsAreCountedOnceItHasLoaded)
{
    struct Case {
        const char* name;
        bool closed;
        QStringList expected;
    };
    const Case cases[] = {
        {"open", false, {"A 2/30000/29998", "B 2/2/0", "C 1/1/0"}},
        {"closed", true, {"A 2/30000/29998"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = makeReceipt(QStringLiteral("FREE"), {}, {{"", "A", 2}}, {});
        // Long enough to be still reading while the scanner types.
        db->exec("INSERT INTO receipt_tran_detail2 (map, pda, line, item, qty) WITH RECURSIVE n(i) AS "
                 "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) SELECT ?, ?, i, 'A', 1 FROM n",
                 {*header->map(), header->pda()});
        if (c.closed) {
            db->exec("UPDATE receipt_tran_master SET is_closed = 1 WHERE map = ?", {*header->map()});
            EXPECT_TRUE(header->load());
        }
        // The screen is up and has the keyboard when the receipt starts loading, as when opened from the list.
        auto* screen = presentReceiptScreen();
        activate(screen);
        QSignalSpy finished(engine.get(), &ReceiptTranDetailMethods::loadingFinished);
        engine->loadWithReceiptTranMaster(header);

        Taps::scan(QStringLiteral("1002"), screen);
        Taps::scan(QStringLiteral("1003"), screen);
        Taps::scan(QStringLiteral("1002"), screen);
        ASSERT_TRUE(engine->isLoading()) << "the receipt loaded before the scans: nothing was tried";
        EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2 WHERE item <> 'A'"), 0)
            << "counted before the receipt was read";

        ASSERT_TRUE(finished.wait(30000));
        Taps::settle();
        EXPECT_EQ(rows(engine->visibleDetailObjectsArray()), c.expected);
        EXPECT_EQ(count("SELECT IFNULL(sum(qty), 0) FROM receipt_tran_detail2 WHERE item <> 'A'"), c.closed ? 0 : 3);
        screen->closeVC();
        QTest::qWait(0);
        db->exec("DELETE FROM receipt_tran_detail");
        db->exec("DELETE FROM receipt_tran_detail2");
    }
}

// The receipt's read ends by a fault: the busy cover goes and the cashier is asked, in their language,
// whether to read it again; nothing is written to a receipt whose lines are not known. Yes reads it again,
// and so does a scan after No (the scan is counted, once, when the read has succeeded).
TEST_F(ReceiptScans, AReadThatFailsIsToldAndDoneAgainByYesOrByTheNextScan)
{
    const auto header = makeReceipt(QStringLiteral("FREE"), {}, {{"", "A", 2}}, {});
    auto* screen = presentReceiptScreen();
    activate(screen);
    QSignalSpy finished(engine.get(), &ReceiptTranDetailMethods::loadingFinished);
    for (const char* answer : {"buttonYes", "buttonNo"}) {
        SCOPED_TRACE(answer);
        finished.clear();
        BackgroundWork::failNextWorkFor("ReceiptTranDetailMethods");
        engine->loadWithReceiptTranMaster(header);
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(10000)) << "the screen still waits for a read that has ended";
        Taps::settle();
        EXPECT_FALSE(engine->isLoading());
        ASSERT_TRUE(engine->loadFailed());
        const XLNProgressHUD* hud = XLNProgressHUD::HUDForView(screen->view());
        EXPECT_TRUE(!hud || !hud->isVisible()) << "still busy";
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_FALSE(alerts.isEmpty());
        EXPECT_EQ(alerts.last().titleKey, QStringLiteral("alertTitleReceiptNotRead"));
        EXPECT_EQ(alerts.last().kind, int(AlertControllerMethods::KindQuestion));
        EXPECT_TRUE(alerts.last().message.contains(Language::translate(QStringLiteral("alertMessageBackgroundWorkFailed"))))
            << alerts.last().message.toStdString();
        EXPECT_FALSE(engine->addItemModels({Item::fetchItemWithCode(QStringLiteral("B"))})) << "written to an unread receipt";

        finished.clear();
        ASSERT_TRUE(Taps::tapText(QString::fromLatin1(answer)));
        Taps::settle();
        if (QString::fromLatin1(answer) == QStringLiteral("buttonNo")) {
            EXPECT_TRUE(engine->loadFailed());
            activate(screen);
            Taps::scan(QStringLiteral("1002"), screen);
        }
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(10000));
        Taps::settle();
        EXPECT_FALSE(engine->loadFailed());
    }
    EXPECT_EQ(count("SELECT IFNULL(sum(qty), 0) FROM receipt_tran_detail2 WHERE item <> 'A'"), 1);
    EXPECT_EQ(count("SELECT IFNULL(sum(qty), 0) FROM receipt_tran_detail2 WHERE item = 'B'"), 1);
    screen->closeVC();
    QTest::qWait(0);
}

// A read of the receipt's lines that the database refuses is a failed read, never an empty receipt: the
// cashier reads the database's words and nothing is written to the receipt until a read succeeds.
TEST_F(ReceiptScans, ALineReadTheDatabaseRefusesLeavesTheReceiptUnread)
{
    const auto header = makeReceipt(QStringLiteral("FREE"), {}, {{"", "A", 2}}, {});
    auto* screen = presentReceiptScreen();
    QSignalSpy finished(engine.get(), &ReceiptTranDetailMethods::loadingFinished);
    struct Cleared {
        ~Cleared() { RefusedReads::clear(); }
    } cleared;
    RefusedReads::refuse(QStringLiteral("FROM receipt_tran_detail2"), -1);
    engine->loadWithReceiptTranMaster(header);
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(10000));
    Taps::settle();
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    EXPECT_TRUE(engine->loadFailed());
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_TRUE(alerts.last().message.contains(Language::translate(QStringLiteral("alertMessageDatabaseError"))))
        << alerts.last().message.toStdString();
    const auto item = Item::fetchItemWithCode(QStringLiteral("B"));
    RefusedReads::clear();
    EXPECT_FALSE(engine->addItemModels({item})) << "written to an unread receipt";
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2 WHERE item = 'B'"), 0);
    screen->closeVC();
    QTest::qWait(0);
}

// A burst typed where the cursor was left: in the filter, on the receipt in sight, it counts its item; in a
// box's notes or the receipt's notes, on a sheet over the receipt, it is refused with a word and counts
// nothing out of sight. Either way the field keeps what was typed into it by hand and the focus (once the word
// is answered), so the words typed next join them, and Done saves only those.
TEST_F(ReceiptScans, ABurstInTheFilterCountsItsItemAndInANotesBoxIsRefusedAndTheTextStays)
{
    const auto header = e1Receipt();
    auto* screen = openScreen(header);
    activate(screen);
    ASSERT_NE(screen->boxesViewController(), nullptr);

    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        const char* saved; // counts the notes Done wrote as typed; none for the filter
    };
    const Case cases[] = {
        {"filter", [screen] { return screen->itemsViewController()->filterTextFieldView()->textField(); }, nullptr},
        {"box notes",
         [screen]() -> QWidget* {
             auto* box = static_cast<ReceiptTranDetailBoxTableViewCell*>(
                 screen->boxesViewController()->boxTableView()->cellForRowAtIndexPath({0, 0}));
             if (!box || !Taps::tapName(QStringLiteral("boxNotesButton"), box))
                 return nullptr;
             return typedNotesBox();
         },
         "SELECT count(*) FROM receipt_tran_box WHERE box_number = 'B1' AND box_notes_receipt = 'Wet box'"},
        {"receipt notes",
         [screen]() -> QWidget* {
             screen->presentReceiptTranDetailNotesViewController();
             Taps::settle();
             return typedNotesBox();
         },
         "SELECT count(*) FROM receipt_tran_master WHERE notes = 'Wet box'"},
    };
    qint64 expectedE = scannedE();
    ASSERT_EQ(expectedE, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* field = c.open();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(Taps::tap(field));
        Taps::typeByHand(QStringLiteral("Wet"), 120, screen);
        ASSERT_EQ(textOf(field), QStringLiteral("Wet")) << "typing by hand did not reach the field";

        // A moment later, as a hand moves from the keys to the scanner.
        QTest::qWait(300);
        Taps::scan(QStringLiteral("1005"), screen);
        if (c.saved) {
            EXPECT_EQ(scannedE(), expectedE) << "the scan counted its item under the sheet";
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1) << "refused without a word";
            EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleScanRefused"));
            EXPECT_NE(alerts.first().message, alerts.first().messageKey) << "the word is translated";
            EXPECT_EQ(textOf(field), QStringLiteral("Wet")) << "the refusal took the notes' text";
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
            Taps::settle();
        } else {
            ++expectedE;
            EXPECT_EQ(scannedE(), expectedE) << "the scan did not count its item";
        }
        EXPECT_EQ(textOf(field), QStringLiteral("Wet")) << "the code was typed into the field";
        EXPECT_EQ(QApplication::focusWidget(), field) << "the focus left the field typed into";
        Taps::typeByHand(QStringLiteral(" box"), 120, screen);
        EXPECT_EQ(textOf(field), QStringLiteral("Wet box")) << "words typed after the scan were lost";

        if (c.saved) {
            auto* notes = qobject_cast<ReceiptTranDetailNotesEditViewController*>(
                TopContainerViewController::visibleContainers().last()->containerXLNViewController());
            ASSERT_NE(notes, nullptr);
            notes->didDoneButtonTapped(nullptr);
            Taps::settle();
            EXPECT_EQ(count(QString::fromLatin1(c.saved)), 1);
        } else {
            screen->itemsViewController()->filterTextFieldView()->clearText();
            Taps::settle();
        }
    }
}

// A box's label scanned into the box search picks that box, whether the search field has the focus or the
// hand left it on the list, and whether the label carries capitals (Shift around each) or not; no item is
// searched for it.
TEST_F(ReceiptScans, ABoxLabelScannedIntoTheBoxSearchPicksThatBox)
{
    const auto header = makeReceipt("DOCS", {"BOX0001", "BOX0002", "box0003"},
                                    {{"BOX0001", "A", 2}, {"BOX0002", "B", 3}, {"box0003", "C", 1}}, {});
    auto* screen = openScreen(header);
    activate(screen);
    ReceiptTranDetailBoxViewController* boxes = screen->boxesViewController();
    ASSERT_NE(boxes, nullptr);
    const qint64 scannedBefore = count("SELECT count(*) FROM receipt_tran_detail2");
    const struct {
        const char* label;
        bool focusLeft;
    } cases[] = {{"BOX0002", false}, {"box0003", false}, {"BOX0001", true}};
    for (const auto& c : cases) {
        const QString label = QString::fromLatin1(c.label);
        SCOPED_TRACE(label.toStdString() + (c.focusLeft ? ", the focus left the field" : ""));
        boxes->didClearButtonTapped();
        Taps::settle();
        const auto under = TopContainerViewController::visibleContainers().size();
        ASSERT_TRUE(Taps::tapName(QStringLiteral("boxSearchButton"), boxes));
        ASSERT_EQ(TopContainerViewController::visibleContainers().size(), under + 1) << "no box search opened";
        QPointer<TopContainerViewController> sheet = TopContainerViewController::visibleContainers().last();
        if (c.focusLeft) {
            if (QWidget* focus = QApplication::focusWidget())
                focus->clearFocus();
        }
        Taps::scan(label, screen);
        EXPECT_EQ(engine->boxFilterString(), label) << "the label did not pick its box";
        EXPECT_TRUE(!sheet || sheet->isDismissed()) << "the box search stayed open";
        EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2"), scannedBefore) << "the label was scanned as an item";
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        while (TopContainerViewController::visibleContainers().size() > under)
            TopContainerViewController::visibleContainers().last()->dismissWithReturnedObject();
        Taps::settle();
    }
}

// Every sheet the receipt opens over itself (its delivery details, its notes, its filters, its report), with
// words typed into its item search before: a scan counts nothing out of sight and pops no count pad, it is
// refused with a word, the sheet stays and the search keeps its words.
TEST_F(ReceiptScans, EverySheetOverTheReceiptRefusesAScanAndCountsNothing)
{
    auto* screen = openScreen(e1Receipt());
    activate(screen);
    ReceiptTranDetailItemViewController* items = screen->itemsViewController();
    auto* search = qobject_cast<QLineEdit*>(items->findChild<QLineEdit*>(QStringLiteral("itemSearchField")));
    ASSERT_NE(search, nullptr);
    const struct {
        const char* sheet;
        std::function<void()> open;
    } cases[] = {
        {"delivery details", [screen] { screen->presentReceiptTranDetailDeliveryViewController(); }},
        {"notes", [screen] { screen->presentReceiptTranDetailNotesViewController(); }},
        {"filters", [screen] { Taps::tap(screen->filterButton()); }},
        {"report", [screen] { Taps::tap(screen->shareButton()); }},
    };
    int walked = 0;
    const qint64 counted = scannedE();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        ASSERT_TRUE(Taps::tap(search));
        Taps::typeByHand(QStringLiteral("zz"), 120, screen);
        const auto under = TopContainerViewController::visibleContainers().size();
        c.open();
        Taps::settle();
        if (TopContainerViewController::visibleContainers().size() == under)
            continue; // not offered for this receipt
        ++walked;
        QPointer<TopContainerViewController> sheet = TopContainerViewController::visibleContainers().last();
        Taps::scan(QStringLiteral("1005"), screen);
        EXPECT_EQ(scannedE(), counted) << "the scan counted its item under the sheet";
        EXPECT_EQ(items->presentedNumPad(), nullptr) << "a count pad opened over the sheet";
        EXPECT_EQ(search->text(), QStringLiteral("zz")) << "the words typed under the sheet were overwritten";
        EXPECT_TRUE(sheet && !sheet->isDismissed()) << "the sheet closed";
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << "refused without a word";
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleScanRefused"));
        EXPECT_NE(alerts.first().message, alerts.first().messageKey) << "the word is translated";
        while (!AlertControllerMethods::visibleAlerts().isEmpty()
               && AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            Taps::settle();
        while (TopContainerViewController::visibleContainers().size() > under)
            TopContainerViewController::visibleContainers().last()->dismissWithReturnedObject();
        Taps::settle();
        search->clear();
    }
    EXPECT_GE(walked, 3) << "the sheets did not open";
}
