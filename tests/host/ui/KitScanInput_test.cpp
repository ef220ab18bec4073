// A wedge scanner types a code's characters fast and ends with Enter into whatever has the focus. The code
// must reach the screen's search field when a tap left the focus elsewhere, stay out of a field the user
// types into, and never become a quantity on an open number pad.

#include "UiTestSupport.h"
#include "support/BusyTill.h"
#include "support/Taps.h"

#include "ui/XLNScanRouter.h"
#include "ui/controls/NumPadViewController.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <QPointer>

#include <functional>

namespace {

class ScanInputTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen = newFromXib<XLNViewController>();
        screen->setParent(window.get());
        screen->setGeometry(window->rect());
        search = new QLineEdit(screen->view());
        search->setGeometry(10, 10, 300, 48);
        note = new QLineEdit(screen->view());
        note->setGeometry(10, 70, 300, 48);
        button = new QPushButton(QStringLiteral("Details"), screen->view());
        button->setGeometry(10, 130, 200, 48);
        XLNScanRouter::addScreen(screen, search);
        screen->show();
        window->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get(), 2000);
        Taps::settle();
    }
    // A quantity pad showing 3 over the screen, its answers going to `codes`.
    NumPadViewController* openQuantityPad(NumPadViewControllerDelegate* codes)
    {
        auto* pad = newFromXib<NumPadViewController>();
        pad->setDelegate(codes);
        pad->applyDecimalDigits(0);
        pad->applySelectedNumber(3.0);
        pad->presentAsKeyboardFromViewController(screen);
        Taps::settle();
        return pad;
    }
    XLNViewController* screen = nullptr;
    QLineEdit* search = nullptr;
    QLineEdit* note = nullptr;
    QPushButton* button = nullptr;
};

struct PadCodes : NumPadViewControllerDelegate {
    QStringList scanned;
    int done = 0;
    std::optional<double> doneValue;
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override
    {
        if (code != NUMPAD_BUTTON_DONE)
            return;
        ++done;
        doneValue = pad->getNumberValue();
    }
    void numPadViewControllerDidReceiveScannedCode(NumPadViewController*, const QString& code) override
    {
        scanned << code;
    }
};

// Keys with stamps of the test's choosing, sent at once to the focus and then Enter stamped `enterAt`.
void stampedKeys(const QString& text, const QList<quint64>& stamps, quint64 enterAt)
{
    auto send = [](int key, const QString& chars, quint64 at) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, chars);
        event.setTimestamp(at);
        if (QWidget* focus = QApplication::focusWidget())
            QApplication::sendEvent(focus, &event);
    };
    for (qsizetype i = 0; i < text.size(); ++i)
        send(QTest::asciiToKey(text.at(i).toLatin1()), QString(text.at(i)), stamps.value(i));
    send(Qt::Key_Return, QStringLiteral("\r"), enterAt);
}

} // namespace

TEST_F(ScanInputTest, AScanReachesTheSearchWhereverATapLeftTheFocusButNotATypedField)
{
    QSignalSpy entered(search, &QLineEdit::returnPressed);
    // A tap on a button takes the focus there; a field cleared of its focus leaves it nowhere.
    ASSERT_TRUE(Taps::tap(button));
    ASSERT_NE(QApplication::focusWidget(), search);
    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_EQ(search->text(), QStringLiteral("5200000000011"));
    EXPECT_EQ(entered.count(), 1);
    search->clear();
    search->clearFocus();
    Taps::scan(QStringLiteral("100002"));
    EXPECT_EQ(search->text(), QStringLiteral("100002"));
    EXPECT_EQ(entered.count(), 2);

    // The user typing into another field keeps every key there.
    search->clear();
    ASSERT_TRUE(Taps::tap(note));
    Taps::typeByHand(QStringLiteral("Maria"), 0);
    EXPECT_EQ(note->text(), QStringLiteral("Maria"));
    EXPECT_TRUE(search->text().isEmpty());

    // A modal sheet over the screen takes its own keys.
    ASSERT_TRUE(Taps::tap(button));
    auto* sheet = TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNViewController>(), 1, screen);
    Taps::settle();
    Taps::scan(QStringLiteral("5200"));
    EXPECT_TRUE(search->text().isEmpty());
    sheet->dismissWithReturnedObject();
}

TEST_F(ScanInputTest, AScanIntoAnOpenQuantityPadIsNoQuantityWhileTypedDigitsAre)
{
    PadCodes codes;
    openQuantityPad(&codes);
    Taps::scan(QStringLiteral("100002"));
    EXPECT_EQ(codes.scanned, QStringList{QStringLiteral("100002")});
    EXPECT_EQ(codes.done, 0) << "the code became a number";
    EXPECT_TRUE(Taps::visibleSheets().isEmpty()) << "the pad closes unchanged";

    // A person typing a quantity at a person's pace still gives it.
    auto* typed = newFromXib<NumPadViewController>();
    typed->setDelegate(&codes);
    typed->applyDecimalDigits(0);
    typed->presentAsKeyboardFromViewController(screen);
    Taps::settle();
    Taps::typeByHand(QStringLiteral("12"), 2 * XLNScannerBurst::MaxGapMs);
    QTest::qWait(2 * XLNScannerBurst::MaxGapMs);
    EXPECT_EQ(typed->getNumberValue(), std::optional<double>(12.0));
    Taps::pressKey(Qt::Key_Return);
    EXPECT_EQ(codes.done, 1);
    EXPECT_EQ(codes.scanned.size(), 1);
}

TEST_F(ScanInputTest, ThePaceOfKeysIsWhenTheyWereTypedNotWhenABusyTillReadThem)
{
    struct Case {
        const char* what;
        int busyMsPerKey;
        std::function<void()> keys;
        std::optional<double> typed; // none: the keys were a scan
    };
    const QString code = QStringLiteral("100002");
    const std::vector<Case> cases{
        {"a burst read 80 ms a key", 80, [&] { Taps::scan(code); }, {}},
        {"a burst read 80 ms a key, its Enter later still", 80,
         [&] { Taps::scanEnterLate(code, 3 * XLNScannerBurst::MaxGapMs); }, {}},
        {"keys without a time of their own, sent at once", 0,
         [&] {
             QTest::keyClicks(QApplication::focusWidget(), code);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         {}},
        {"stamps that run backwards (a clock set back), sent at once", 0,
         [&] { stampedKeys(code, {9000, 9001, 9002, 5, 6, 7}, 8); }, {}},
        {"stamps on the characters but none on the Enter, sent at once", 0,
         [&] { stampedKeys(code, {9000, 9001, 9002, 9003, 9004, 9005}, 0); }, {}},
        {"a person's keys read at once after a busy moment", 0,
         [] {
             Taps::typedWhileBusy(QStringLiteral("1234"), 150);
             Taps::pressKey(Qt::Key_Return);
         },
         1234.0},
        {"a person's keys read slowly", 80,
         [] {
             Taps::typeByHand(QStringLiteral("1234"), 2 * XLNScannerBurst::MaxGapMs);
             Taps::pressKey(Qt::Key_Return);
         },
         1234.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PadCodes codes;
        openQuantityPad(&codes);
        ASSERT_FALSE(Taps::visibleSheets().isEmpty());
        {
            std::optional<BusyTill> busy;
            if (c.busyMsPerKey > 0)
                busy.emplace(c.busyMsPerKey);
            c.keys();
        }
        Taps::settle();
        if (c.typed) {
            EXPECT_TRUE(codes.scanned.isEmpty()) << codes.scanned.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(codes.doneValue, c.typed) << "the typed quantity was not taken";
        } else {
            EXPECT_EQ(codes.scanned, QStringList{code});
            EXPECT_EQ(codes.done, 0) << "the code became a quantity";
        }
        EXPECT_TRUE(Taps::visibleSheets().isEmpty()) << "the pad stayed open";
    }
}

// An amount typed on a pad ("12,50" and Enter) is the amount, however fast the keys came: a hand's pace or a
// till that read them all at once. A code is still no amount.
TEST_F(ScanInputTest, AnAmountTypedOnAPadIsKeptWhateverThePace)
{
    const QString amount = QStringLiteral("12,50");
    for (const int msPerKey : {60, 40, 20, 1}) {
        SCOPED_TRACE(std::to_string(msPerKey) + " ms a key");
        PadCodes codes;
        auto* pad = newFromXib<NumPadViewController>();
        pad->setDelegate(&codes);
        pad->applyDecimalDigits(2);
        pad->presentAsKeyboardFromViewController(screen);
        Taps::settle();
        ASSERT_TRUE(pad->hasFocus() || pad->isAncestorOf(QApplication::focusWidget()));
        QList<quint64> stamps;
        for (qsizetype i = 0; i < amount.size(); ++i)
            stamps << quint64(10000 + i * msPerKey);
        stampedKeys(amount, stamps, stamps.last() + quint64(msPerKey));
        Taps::settle();
        EXPECT_TRUE(codes.scanned.isEmpty()) << "taken for a code: " << codes.scanned.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(codes.doneValue, std::optional<double>(12.5)) << "the typed amount was not taken";
        EXPECT_TRUE(search->text().isEmpty());
        for (TopContainerViewController* c : Taps::visibleSheets())
            c->dismissWithReturnedObject();
        Taps::settle();
    }
}

// Keys a hand typed into a field just before a scan (the scanner's first key 30 ms after the last of them)
// stay in the field; the code reaches the search without them. A hand typing fast, but not at a scanner's
// pace, keeps every key and its Enter where it typed them.
TEST_F(ScanInputTest, KeysTypedJustBeforeAScanStayWhereTheyWereTyped)
{
    const QString code = QStringLiteral("5200000000011");
    const struct {
        const char* what;
        QList<quint64> handStamps;
    } cases[] = {{"60 ms apart", {1000, 1060}}, {"12 ms apart", {1000, 1012}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        search->clear();
        note->setText(QStringLiteral("Wet "));
        note->setFocus(Qt::OtherFocusReason);
        note->setCursorPosition(4);
        QList<quint64> stamps = c.handStamps;
        quint64 at = stamps.last() + 30;
        for (qsizetype i = 0; i < code.size(); ++i)
            stamps << at++;
        QSignalSpy entered(search, &QLineEdit::returnPressed);
        stampedKeys(QStringLiteral("ab") + code, stamps, at);
        Taps::settle();
        EXPECT_EQ(search->text(), code) << "the hand's keys joined the code";
        EXPECT_EQ(entered.count(), 1);
        EXPECT_EQ(note->text(), QStringLiteral("Wet ab")) << "the hand's keys were erased";
    }

    search->clear();
    note->clear();
    note->setFocus(Qt::OtherFocusReason);
    QSignalSpy noteEntered(note, &QLineEdit::returnPressed);
    stampedKeys(QStringLiteral("Maria12"), {2000, 2040, 2080, 2120, 2160, 2200, 2240}, 2280);
    Taps::settle();
    EXPECT_EQ(note->text(), QStringLiteral("Maria12")) << "a fast hand was taken for a scanner";
    EXPECT_EQ(noteEntered.count(), 1) << "the hand's Enter did not reach its field";
    EXPECT_TRUE(search->text().isEmpty());
}

// A burst whose scanner (or the machine reading it) is late with one key, 25 to 45 ms after the 3rd, 7th or
// 10th of its characters, is one code: it reaches the screen whole, typed into a field that takes no code, into a
// pad or with the focus on a button; keys a hand typed just before it (40 ms apart, running into it) stay the
// hand's: in the field, or as the pad's number, which the pad keeps, refusing the code.
TEST_F(ScanInputTest, ABurstWithOneLateKeyArrivesWhole)
{
    enum class Into { Field, Pad, Button };
    const struct {
        const char* what;
        Into into;
        QString typed;
    } targets[] = {
        {"a field that takes no code", Into::Field, QString()},
        {"a field that takes no code, after a hand's words", Into::Field, QStringLiteral("ok")},
        {"a pad", Into::Pad, QString()},
        {"a pad, after a hand's digits", Into::Pad, QStringLiteral("12")},
        {"the focus on a button", Into::Button, QString()},
    };
    const QStringList codes{QStringLiteral("5201234000018"), QStringLiteral("Gc7Q2k9XzT4mW8pR")};
    for (const auto& t : targets) {
        for (const QString& code : codes) {
            for (const int lateAfter : {3, 7, 10}) {
                for (const int lateMs : {25, 30, 45}) {
                    SCOPED_TRACE(std::string(t.what) + ": " + code.toStdString() + ", " + std::to_string(lateMs)
                                 + " ms after key " + std::to_string(lateAfter));
                    search->clear();
                    note->clear();
                    PadCodes padCodes;
                    QPointer<NumPadViewController> pad;
                    if (t.into == Into::Pad) {
                        pad = openQuantityPad(&padCodes);
                    } else if (t.into == Into::Field) {
                        note->setFocus(Qt::OtherFocusReason);
                    } else {
                        button->setFocus(Qt::OtherFocusReason);
                    }
                    Taps::scanWithLateKey(code, lateAfter, lateMs, t.typed);
                    if (t.into == Into::Pad && !t.typed.isEmpty()) {
                        EXPECT_TRUE(padCodes.scanned.isEmpty()) << "the code went on from a pad holding typed digits";
                        ASSERT_TRUE(pad && pad->isVisible()) << "the pad closed with the hand's digits";
                        EXPECT_EQ(pad->getNumberValue(), std::optional<double>(t.typed.toDouble()));
                        const auto alerts = AlertControllerMethods::visibleAlerts();
                        ASSERT_EQ(alerts.size(), 1) << "refused without a word";
                        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageScanPadTyped"));
                    } else if (t.into == Into::Pad) {
                        EXPECT_EQ(padCodes.scanned, QStringList{code}) << "the code was split";
                        EXPECT_EQ(padCodes.done, 0) << "the code became a quantity";
                        EXPECT_TRUE(Taps::visibleSheets().isEmpty()) << "the pad stayed open";
                    } else {
                        EXPECT_EQ(search->text(), code) << "the code was split";
                        EXPECT_EQ(note->text(), t.typed) << "the field lost the hand's words or kept the code's";
                    }
                    while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
                        Taps::settle();
                    for (TopContainerViewController* c : Taps::visibleSheets())
                        c->dismissWithReturnedObject();
                    Taps::settle();
                }
            }
        }
    }
}

// A number the hand typed on a pad and has not given yet (as a till expense's "7,5"), then a scan: a pad over
// the screen stays with that number and says in words that the code was not used; Done then gives the number.
// A pad showing the number it was opened with closes as Cancel and hands the code on; a pad within a screen
// keeps its typed number while the screen takes the code.
TEST_F(ScanInputTest, APadHoldingATypedNumberKeepsItUnderAScan)
{
    const QString code = QStringLiteral("5201234000018");
    enum class Pad { OverTheScreenTyped, OverTheScreenAsOpened, WithinTheScreenTyped };
    const struct {
        const char* what;
        Pad pad;
    } cases[] = {{"over the screen, 7,5 typed", Pad::OverTheScreenTyped},
                 {"over the screen, as opened with 3", Pad::OverTheScreenAsOpened},
                 {"within the screen, 7,5 typed", Pad::WithinTheScreenTyped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        search->clear();
        PadCodes codes;
        auto* pad = newFromXib<NumPadViewController>();
        pad->setDelegate(&codes);
        pad->applyDecimalDigits(2);
        pad->applySelectedNumber(3.0);
        auto* within = new QWidget(screen->view());
        within->setGeometry(400, 10, 400, 500);
        if (c.pad == Pad::WithinTheScreenTyped) {
            screen->setChildViewControllerToView(pad, within);
            within->show();
        } else {
            pad->presentAsKeyboardFromViewController(screen);
        }
        Taps::settle();
        pad->setFocus(Qt::OtherFocusReason);
        const QString typed = QStringLiteral("7") + pad->decimalSeparatorKey()->text() + QStringLiteral("5");
        if (c.pad != Pad::OverTheScreenAsOpened) {
            ASSERT_TRUE(Taps::tapText(QStringLiteral("7"), pad));
            ASSERT_TRUE(Taps::tap(pad->decimalSeparatorKey()));
            ASSERT_TRUE(Taps::tapText(QStringLiteral("5"), pad));
        }
        Taps::scan(code);
        switch (c.pad) {
        case Pad::OverTheScreenTyped: {
            EXPECT_TRUE(codes.scanned.isEmpty());
            EXPECT_TRUE(search->text().isEmpty()) << "the code was taken under the pad";
            EXPECT_TRUE(pad->isVisible()) << "the pad closed with the typed number";
            EXPECT_EQ(pad->displayText(), typed);
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1) << "refused without a word";
            EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleScanRefused"));
            EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageScanPadTyped"));
            EXPECT_NE(alerts.first().message, alerts.first().messageKey) << "the word is translated";
            ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
            Taps::settle();
            ASSERT_TRUE(Taps::tapName(QStringLiteral("numPadDone")));
            EXPECT_EQ(codes.doneValue, std::optional<double>(7.5)) << "the typed number was not given";
            break;
        }
        case Pad::OverTheScreenAsOpened:
            EXPECT_EQ(codes.scanned, QStringList{code});
            EXPECT_TRUE(Taps::visibleSheets().isEmpty()) << "the pad stayed open";
            EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
            break;
        case Pad::WithinTheScreenTyped:
            EXPECT_EQ(codes.scanned, QStringList{code}) << "the screen did not get the code";
            EXPECT_EQ(pad->displayText(), typed) << "the typed number was lost";
            EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
            break;
        }
        EXPECT_EQ(codes.done, c.pad == Pad::OverTheScreenTyped ? 1 : 0);
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            Taps::settle();
        for (TopContainerViewController* sheet : Taps::visibleSheets())
            sheet->dismissWithReturnedObject();
        Taps::settle();
        delete within;
        Taps::settle();
    }
}
