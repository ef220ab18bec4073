// Where a scanner's burst goes when the screen's search field cannot take it: covered by a sheet, an alert,
// a popover, a panel or a screen pushed over it, under a pad that has no use for a code, under the list a
// screen was opened from, typed into a field that takes no code (words, a date), ended by a late Enter, or
// where nothing takes it. A code never changes what lies under a cover, and no field loses its text to it.

#include "UiTestSupport.h"
#include "support/BusyTill.h"
#include "support/Taps.h"

#include "ui/XLNDateEdit.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/NumPadViewController.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

class ScanRoutingTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get(), 2000);
    }
    // A screen with a search field taking stray keys and codes (and, covered, `covered` taking them), shown as
    // a sheet over `from` (or as the window's page).
    XLNViewController* screenWithSearch(QLineEdit** field, XLNViewController* from = nullptr,
                                        XLNScanRouter::ScanHandler covered = {})
    {
        auto* screen = newFromXib<XLNViewController>();
        *field = new QLineEdit(screen->view());
        (*field)->setGeometry(10, 10, 300, 48);
        XLNScanRouter::addScreen(screen, *field, std::move(covered));
        if (from) {
            TopContainerViewController::presentVCWithSizeFromVC(screen, 1, from);
        } else {
            screen->setParent(window.get());
            screen->setGeometry(window->rect());
            screen->show();
        }
        Taps::settle();
        return screen;
    }
    void noKeyReachesAFieldUnderTheTopSheet(bool busy);
};

// Counts the Shift presses that reach a widget, as the scan router sees keys.
struct ShiftCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched == QApplication::focusWidget()
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
            ++presses;
        return false;
    }
};

struct IgnoringPad : NumPadViewControllerDelegate {
    int done = 0;
    void numPadViewControllerDidTappedButtonCode(NumPadViewController*, const QString& code) override
    {
        if (code == NUMPAD_BUTTON_DONE)
            ++done;
    }
};

} // namespace

TEST_F(ScanRoutingTest, AScreenOpenedOverAListTakesTheScanThatListDoesNot)
{
    // The main screen opens the list as a sheet, and the list its receipt as another.
    auto* main = newFromXib<XLNViewController>();
    main->setParent(window.get());
    main->setGeometry(window->rect());
    main->show();
    QLineEdit* listSearch = nullptr;
    XLNViewController* list = screenWithSearch(&listSearch, main);
    // The list opens its screen as a sheet; the focus is left on nothing.
    QLineEdit* receiptSearch = nullptr;
    XLNViewController* receipt = newFromXib<XLNViewController>();
    receiptSearch = new QLineEdit(receipt->view());
    receiptSearch->setGeometry(10, 10, 300, 48);
    XLNScanRouter::addScreen(receipt, receiptSearch);
    TopContainerViewController::presentVCWithSizeFromVC(receipt, 1, list);
    Taps::settle();
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_EQ(receiptSearch->text(), QStringLiteral("5200000000011")) << "the scan was lost under the sheet";
    EXPECT_TRUE(listSearch->text().isEmpty());
}

TEST_F(ScanRoutingTest, ACoveredScreenRefusesABurstAndItsEnterPressesNothingOnTheSheet)
{
    QLineEdit* search = nullptr;
    QStringList taken;
    XLNViewController* screen = screenWithSearch(&search, nullptr, [&taken](const QString& code) {
        taken << code;
        return true;
    });
    auto* sheet = newFromXib<XLNViewController>();
    auto* ok = new QPushButton(QStringLiteral("OK"), sheet->view());
    ok->setGeometry(10, 10, 200, 48);
    ok->setDefault(true);
    QSignalSpy pressed(ok, &QPushButton::clicked);
    TopContainerViewController::presentVCWithSizeFromVC(sheet, 1, screen);
    Taps::settle();
    ASSERT_TRUE(Taps::tap(ok));
    ASSERT_EQ(pressed.count(), 1);

    search->setText(QStringLiteral("zz"));
    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_TRUE(taken.isEmpty()) << "the code was taken under the sheet";
    EXPECT_EQ(pressed.count(), 1) << "the burst's Enter pressed the sheet's button";
    EXPECT_EQ(search->text(), QStringLiteral("zz")) << "the text typed under the sheet was overwritten";
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "refused without a word";
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().messageKey, QStringLiteral("alertMessageScanCovered"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    Taps::settle();

    // A till too busy to read the keys as fast as the scanner typed them refuses the burst whole, once.
    {
        BusyTill busy(80);
        Taps::scan(QStringLiteral("5200000000028"));
    }
    EXPECT_TRUE(taken.isEmpty());
    EXPECT_EQ(pressed.count(), 1) << "the burst's Enter pressed the sheet's button";
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    Taps::settle();

    // A person's keys on the sheet are no burst, even when the till reads them all at once.
    Taps::typeByHand(QStringLiteral("12345"), 2 * XLNScannerBurst::MaxGapMs);
    Taps::pressKey(Qt::Key_Return);
    Taps::typedWhileBusy(QStringLiteral("12345"), 150);
    Taps::pressKey(Qt::Key_Return);
    EXPECT_TRUE(taken.isEmpty());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << "a person's keys were refused as a scan";
    EXPECT_EQ(search->text(), QStringLiteral("zz"));
}

// Every kind of cover over a screen whose search holds typed words, with the hand's words in a field of the
// cover: a burst typed there, or with the focus left nowhere, changes nothing under the cover and is refused
// with a word, the cover stays and every field keeps its text. A panel drawn over the screen (a menu) closes
// as Escape would, and the screen takes the code in sight.
TEST_F(ScanRoutingTest, NothingUnderACoverChangesAndEveryFieldKeepsItsText)
{
    QLineEdit* search = nullptr;
    QStringList taken;
    XLNViewController* screen = screenWithSearch(&search, nullptr, [&taken](const QString& code) {
        taken << code;
        return true;
    });
    auto* panel = new QWidget(screen->view());
    panel->setGeometry(0, 200, 400, 200);
    panel->hide();
    XLNScanRouter::markCover(panel, [panel] { panel->hide(); });
    enum class Lands { Refused, InSight };
    struct Cover {
        const char* what;
        std::function<QWidget*()> open; // the cover's own field, if any
        Lands lands;
    };
    const auto sheetWithField = [&](XLNViewController* from) {
        auto* sheet = newFromXib<XLNViewController>();
        auto* field = new QLineEdit(sheet->view());
        field->setGeometry(10, 10, 300, 48);
        TopContainerViewController::presentVCWithSizeFromVC(sheet, 1, from);
        return field;
    };
    const Cover covers[] = {
        {"a sheet", [&] { return sheetWithField(screen); }, Lands::Refused},
        {"an alert",
         [&]() -> QWidget* {
             AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleError"),
                                               QStringLiteral("alertMessageScanNotHere"), screen);
             return nullptr;
         },
         Lands::Refused},
        {"a popover over a sheet",
         [&]() -> QWidget* {
             QWidget* field = sheetWithField(screen);
             TopContainerViewController::presentPopoverVCFromViewWithSize(newFromXib<XLNViewController>(), field,
                                                                          QSize(200, 200));
             return field;
         },
         Lands::Refused},
        {"a popover",
         [&]() -> QWidget* {
             auto* list = newFromXib<XLNViewController>();
             auto* field = new QLineEdit(list->view());
             field->setGeometry(10, 10, 150, 48);
             TopContainerViewController::presentPopoverVCFromViewWithSize(list, search, QSize(200, 200));
             return field;
         },
         Lands::Refused},
        {"a panel over the screen",
         [&]() -> QWidget* {
             panel->show();
             panel->raise();
             return nullptr;
         },
         Lands::InSight},
    };
    const auto closeEverything = [panel] {
        while (!AlertControllerMethods::visibleAlerts().isEmpty()
               && AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            Taps::settle();
        for (TopContainerViewController* sheet : Taps::visibleSheets())
            sheet->dismissWithReturnedObject();
        panel->hide();
        Taps::settle();
    };
    for (const Cover& c : covers) {
        for (const bool handInCover : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (handInCover ? ", typed into its field" : ", the focus on it"));
            search->setText(QStringLiteral("zz"));
            QWidget* field = c.open();
            Taps::settle();
            if (!field && handInCover) {
                closeEverything();
                continue;
            }
            auto* line = qobject_cast<QLineEdit*>(field);
            if (line)
                line->setText(QStringLiteral("Wet"));
            if (handInCover) {
                line->setFocus(Qt::OtherFocusReason);
            } else if (QWidget* focus = QApplication::focusWidget()) {
                focus->clearFocus();
            }
            const auto sheets = Taps::visibleSheets();
            const int alerts = int(AlertControllerMethods::visibleAlerts().size());
            taken.clear();
            QSignalSpy searched(search, &QLineEdit::returnPressed);
            Taps::scan(QStringLiteral("Ab5200000000011"));
            if (line) {
                EXPECT_EQ(line->text(), QStringLiteral("Wet")) << "the cover's field lost its text";
            }
            if (c.lands == Lands::Refused) {
                EXPECT_EQ(searched.count(), 0) << "the code was searched under the cover";
                EXPECT_EQ(search->text(), QStringLiteral("zz")) << "the text under the cover was overwritten";
                EXPECT_TRUE(taken.isEmpty());
                for (TopContainerViewController* sheet : sheets)
                    EXPECT_TRUE(Taps::visibleSheets().contains(sheet)) << "a cover closed";
                const auto now = AlertControllerMethods::visibleAlerts();
                ASSERT_EQ(int(now.size()), alerts + 1) << "refused without a word";
                EXPECT_EQ(now.last().titleKey, QStringLiteral("alertTitleScanRefused"));
                EXPECT_EQ(now.last().messageKey, QStringLiteral("alertMessageScanCovered"));
            } else {
                EXPECT_FALSE(panel->isVisible()) << "the panel stayed";
                EXPECT_EQ(search->text(), QStringLiteral("Ab5200000000011")) << "not taken in sight";
                EXPECT_EQ(searched.count(), 1);
            }
            closeEverything();
        }
    }
}

// A field left with the focus under a sheet that has nothing to type into, or whose screen is busy (disabled
// while it works): no key edits it, walks from it or moves its cursor out of sight.
TEST_F(ScanRoutingTest, NoKeyReachesAFieldUnderTheTopSheet)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "the sheet on top busy" : "the sheet on top with nothing to type into");
        noKeyReachesAFieldUnderTheTopSheet(busy);
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        Taps::settle();
    }
}

void ScanRoutingTest::noKeyReachesAFieldUnderTheTopSheet(bool busy)
{
    auto* lower = newFromXib<XLNViewController>();
    auto* field = new QLineEdit(lower->view());
    field->setGeometry(10, 10, 300, 48);
    auto* next = new QLineEdit(lower->view());
    next->setGeometry(10, 70, 300, 48);
    TopContainerViewController::presentVCWithSizeFromVC(lower, 1, window.get());
    Taps::settle();
    auto* top = newFromXib<XLNViewController>();
    TopContainerViewController::presentVCWithSizeFromVC(top, 1, lower);
    top->setEnabled(!busy);
    Taps::settle();
    const struct {
        int key;
        const char* name;
    } keys[] = {{Qt::Key_Backspace, "Backspace"}, {Qt::Key_Delete, "Delete"}, {Qt::Key_Left, "Left"},
                {Qt::Key_End, "End"},             {Qt::Key_Tab, "Tab"},       {Qt::Key_X, "a letter"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        field->setText(QStringLiteral("kou"));
        field->setCursorPosition(1);
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), field);
        Taps::pressKey(k.key);
        EXPECT_EQ(field->text(), QStringLiteral("kou"));
        EXPECT_EQ(field->cursorPosition(), 1);
        EXPECT_NE(QApplication::focusWidget(), next) << "Tab walked the screen under the sheet";
    }
    ASSERT_TRUE(top->isVisible()) << "a key closed the sheet on top";
}

TEST_F(ScanRoutingTest, APadWithNoUseForACodeHandsItToTheScreenEvenWithALateEnter)
{
    QLineEdit* search = nullptr;
    XLNViewController* screen = screenWithSearch(&search);
    QSignalSpy entered(search, &QLineEdit::returnPressed);
    IgnoringPad owner;
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDelegate(&owner);
    pad->applyDecimalDigits(0);
    pad->applySelectedNumber(3.0);
    pad->presentAsKeyboardFromViewController(screen);
    Taps::settle();

    // The machine is busy: the Enter comes well after the characters.
    Taps::scanEnterLate(QStringLiteral("5200000000011"), 3 * XLNScannerBurst::MaxGapMs);

    EXPECT_EQ(owner.done, 0) << "the code became a quantity";
    EXPECT_TRUE(Taps::visibleSheets().isEmpty()) << "the pad closes unchanged";
    EXPECT_EQ(search->text(), QStringLiteral("5200000000011"));
    EXPECT_EQ(entered.count(), 1) << "searched once";
}

// A scanner presses Shift for every capital: the code reaches the screen whole, and the words the hand typed
// into a field that takes no code before it stay as typed.
TEST_F(ScanRoutingTest, ACodeWithCapitalsIsOneBurstWhateverHasTheFocus)
{
    QLineEdit* search = nullptr;
    XLNViewController* screen = screenWithSearch(&search);
    auto* notes = new QLineEdit(screen->view());
    notes->setGeometry(10, 80, 300, 48);
    notes->show();
    auto* button = new QPushButton(QStringLiteral("Save"), screen->view());
    button->setGeometry(10, 150, 200, 48);
    button->show();
    Taps::settle();
    const struct {
        const char* where;
        QWidget* focus;
        const char* code;
    } cases[] = {
        {"the notes typed into", notes, "BOX0001"},
        {"the notes typed into", notes, "Gc7Q2k9XzT4mW8pR5vN1"},
        {"a button", button, "AB12"},
        {"the search itself", search, "VOUCHER-9F3K"},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE(std::string(c.where) + ": " + c.code);
        search->clear();
        notes->setText(QStringLiteral("Wet"));
        c.focus->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        QSignalSpy entered(search, &QLineEdit::returnPressed);
        ShiftCounter shifts;
        qApp->installEventFilter(&shifts);
        Taps::scan(code);
        qApp->removeEventFilter(&shifts);
        EXPECT_EQ(shifts.presses, int(std::count_if(code.cbegin(), code.cend(), [](QChar ch) { return ch.isUpper(); })))
            << "the scanner's Shift keys did not reach the focus";
        EXPECT_EQ(search->text(), code) << "the code was cut";
        EXPECT_EQ(entered.count(), 1);
        EXPECT_EQ(notes->text(), QStringLiteral("Wet"));
    }
}

// A date field takes no code: the burst goes to the screen and the date stays; typed by hand, it still
// changes the date.
TEST_F(ScanRoutingTest, ADateFieldKeepsItsDateUnderABurst)
{
    QLineEdit* search = nullptr;
    XLNViewController* screen = screenWithSearch(&search);
    auto* date = new XLNDateEdit(screen->view());
    date->setGeometry(10, 80, 300, 48);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setDate(QDate(2026, 12, 16));
    date->show();
    Taps::settle();
    for (const char* code : {"20260205", "5201234000018", "B0X2026"}) {
        SCOPED_TRACE(code);
        search->clear();
        date->setFocus(Qt::OtherFocusReason);
        Taps::scan(QString::fromLatin1(code));
        EXPECT_EQ(date->date(), QDate(2026, 12, 16)) << "the burst changed the date";
        EXPECT_EQ(search->text(), QString::fromLatin1(code)) << "the code did not reach the screen";
    }
}

// A screen that pushes another over itself in its stack is covered, not gone: the code is refused with a word
// (the pushed screen takes none), and its own field, out of sight, is left alone.
TEST_F(ScanRoutingTest, AScreenPushedOverInAStackIsCoveredByIt)
{
    auto* under = newFromXib<XLNViewController>();
    auto* underSearch = new QLineEdit(under->view());
    underSearch->setGeometry(10, 10, 300, 48);
    QStringList taken;
    XLNScanRouter::addScreen(under, underSearch, [&taken](const QString& code) {
        taken << code;
        return true;
    });
    auto* stack = new XLNNavigationController(under);
    stack->setParent(window.get());
    stack->setGeometry(window->rect());
    stack->show();
    Taps::settle();
    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_EQ(underSearch->text(), QStringLiteral("5200000000011")) << "the screen on top takes it into its field";

    underSearch->clear();
    auto* pushed = newFromXib<XLNViewController>();
    auto* button = new QPushButton(QStringLiteral("OK"), pushed->view());
    button->setGeometry(10, 10, 200, 48);
    QSignalSpy pressed(button, &QPushButton::clicked);
    stack->pushViewController(pushed);
    Taps::settle();
    button->setFocus(Qt::OtherFocusReason);
    Taps::scan(QStringLiteral("Ab5200000000028"));
    EXPECT_TRUE(taken.isEmpty()) << "the screen under the pushed one took the code";
    EXPECT_TRUE(underSearch->text().isEmpty()) << "a field out of sight took the code";
    EXPECT_EQ(pressed.count(), 0) << "the burst's Enter pressed the pushed screen's button";
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "refused without a word";
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, QStringLiteral("alertTitleScanRefused"));
}

// Where no screen takes a code and no field keeps it, it is refused with a word (and a sound), its Enter
// presses nothing; a word a code brings up over the field the hand typed into gives the focus back to that
// field once answered, with its words as typed.
TEST_F(ScanRoutingTest, ACodeNothingTakesIsSaidAndTheHandKeepsItsField)
{
    auto* page = newFromXib<XLNViewController>();
    page->setParent(window.get());
    page->setGeometry(window->rect());
    auto* button = new QPushButton(QStringLiteral("OK"), page->view());
    button->setGeometry(10, 10, 200, 48);
    QSignalSpy pressed(button, &QPushButton::clicked);
    page->show();
    Taps::settle();
    button->setFocus(Qt::OtherFocusReason);
    Taps::scan(QStringLiteral("AB12cd34"));
    auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1) << "the code vanished without a word";
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleScanRefused"));
    EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageScanNotHere"));
    EXPECT_EQ(pressed.count(), 0) << "the burst's Enter pressed the button";
    // A second burst while the word is up is heard, not stacked.
    Taps::scan(QStringLiteral("AB12cd34"));
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    Taps::settle();

    // A screen that refuses every code, and an e-mail field on it the hand types into.
    QLineEdit* search = nullptr;
    XLNViewController* screen = screenWithSearch(&search, nullptr, [&](const QString&) {
        XLNScanRouter::refuse(QStringLiteral("alertMessageScanNotHere"), page);
        return true;
    });
    search->hide();
    auto* email = new QLineEdit(screen->view());
    email->setGeometry(10, 80, 300, 48);
    email->show();
    Taps::settle();
    ASSERT_TRUE(Taps::tap(email));
    Taps::typeByHand(QStringLiteral("Anna@"), 120);
    QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
    Taps::scan(QStringLiteral("Gc7Q2k9X"));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(email->text(), QStringLiteral("Anna@")) << "the words typed before the burst were not kept";
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    Taps::settle();
    EXPECT_EQ(QApplication::focusWidget(), email) << "the focus did not come back to the field";
    Taps::typeByHand(QStringLiteral("shop.gr"), 120);
    EXPECT_EQ(email->text(), QStringLiteral("Anna@shop.gr")) << "keys typed after the word were lost";
}

// Over a window whose screens take no code (the main screen), a sheet's field the hand typed "ok" into, then a
// burst (one of its keys late too) and its Enter: the code is taken back out, Enter included, and refused with
// a word; the field keeps "ok" and, once the word is answered, the focus and the next keys.
TEST_F(ScanRoutingTest, ABurstIntoAFieldOfASheetOverTheMainScreenIsTakenOutAndRefused)
{
    auto* main = newFromXib<XLNViewController>();
    main->setParent(window.get());
    main->setGeometry(window->rect());
    main->show();
    Taps::settle();
    const struct {
        const char* what;
        bool plain;
        int lateAfter;
    } cases[] = {{"a line of a sheet", false, 0},
                 {"notes of a sheet", true, 0},
                 {"notes of a sheet, a key of the burst late", true, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* sheet = newFromXib<XLNViewController>();
        QWidget* field = nullptr;
        if (c.plain)
            field = new QPlainTextEdit(sheet->view());
        else
            field = new QLineEdit(sheet->view());
        field->setGeometry(10, 10, 300, 120);
        TopContainerViewController::presentVCWithSizeFromVC(sheet, 1, main);
        Taps::settle();
        const auto text = [field] {
            if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
                return plain->toPlainText();
            return qobject_cast<QLineEdit*>(field)->text();
        };
        ASSERT_TRUE(Taps::tap(field));
        Taps::scanWithLateKey(QStringLiteral("5201234000018"), c.lateAfter, 30, QStringLiteral("ok"));
        EXPECT_EQ(text(), QStringLiteral("ok")) << "the code (or its Enter) stayed in the field";
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << "refused without a word";
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleScanRefused"));
        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageScanNotHere"));
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Taps::settle();
        EXPECT_EQ(QApplication::focusWidget(), field) << "the focus did not come back to the field";
        Taps::typeByHand(QStringLiteral("k"), 60);
        EXPECT_EQ(text(), QStringLiteral("okk")) << "a key typed after the word was lost";
        for (TopContainerViewController* s : Taps::visibleSheets())
            s->dismissWithReturnedObject();
        Taps::settle();
    }
}
