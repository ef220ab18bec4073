// A wedge scanner types a code's characters fast and ends with Enter into whatever has the focus. The code
// must reach the screen's search field when a tap left the focus elsewhere, stay out of a field the user
// types into, and never become a quantity on an open number pad.

#include "UiTestSupport.h"
#include "support/Taps.h"

#include "ui/XLNScanInput.h"
#include "ui/controls/NumPadViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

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
        new XLNStrayKeysToField(search);
        screen->show();
        window->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get(), 2000);
        Taps::settle();
    }
    XLNViewController* screen = nullptr;
    QLineEdit* search = nullptr;
    QLineEdit* note = nullptr;
    QPushButton* button = nullptr;
};

struct PadCodes : NumPadViewControllerDelegate {
    QStringList scanned;
    int done = 0;
    void numPadViewControllerDidTappedButtonCode(NumPadViewController*, const QString& code) override
    {
        if (code == NUMPAD_BUTTON_DONE)
            ++done;
    }
    void numPadViewControllerDidReceiveScannedCode(NumPadViewController*, const QString& code) override
    {
        scanned << code;
    }
};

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
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDelegate(&codes);
    pad->applyDecimalDigits(0);
    pad->applySelectedNumber(3.0);
    pad->presentAsKeyboardFromViewController(screen);
    Taps::settle();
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
