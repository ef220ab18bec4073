// Where a scanner's burst goes when the screen's search field cannot take it: covered by a sheet, under a
// pad that has no use for a code, under the list a screen was opened from, or ended by a late Enter.

#include "UiTestSupport.h"
#include "support/BusyTill.h"
#include "support/Taps.h"

#include "ui/XLNScanRouter.h"
#include "ui/controls/NumPadViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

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

TEST_F(ScanRoutingTest, ACoveredScreenTakesOrRefusesABurstAndItsEnterPressesNothingOnTheSheet)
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

    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_EQ(taken, QStringList{QStringLiteral("5200000000011")});
    EXPECT_EQ(pressed.count(), 1) << "the burst's Enter pressed the sheet's button";
    EXPECT_TRUE(search->text().isEmpty());

    // A till too busy to read the keys as fast as the scanner typed them still takes the burst whole.
    {
        BusyTill busy(80);
        Taps::scan(QStringLiteral("5200000000028"));
    }
    EXPECT_EQ(taken, (QStringList{QStringLiteral("5200000000011"), QStringLiteral("5200000000028")}));
    EXPECT_EQ(pressed.count(), 1) << "the burst's Enter pressed the sheet's button";

    // A person's keys on the sheet are no burst, even when the till reads them all at once.
    Taps::typeByHand(QStringLiteral("12345"), 2 * XLNScannerBurst::MaxGapMs);
    Taps::pressKey(Qt::Key_Return);
    Taps::typedWhileBusy(QStringLiteral("12345"), 150);
    Taps::pressKey(Qt::Key_Return);
    EXPECT_EQ(taken.size(), 2);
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
