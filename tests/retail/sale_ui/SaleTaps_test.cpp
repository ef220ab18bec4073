// The sale screen driven by a person's hands: taps through the window on the real tiles and buttons, and a
// wedge scanner's bursts of keys into whatever has the focus.

#include "SaleScreenFixture.h"
#include "support/Taps.h"

#include "records/Dt.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QTest>

namespace {

class SaleTapsTest : public SaleScreenTest {
protected:
    // The sale screen as the cashier has it: its window active, the focus wherever the screen put it.
    SalesContainerViewController* openForHands()
    {
        auto* sale = openFromMenu();
        sale->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(sale, 2000);
        Taps::settle();
        return sale;
    }
    int lines() const { return screen->tranObject() ? int(screen->tranObject()->totalTransactionItems()) : -1; }
    QString doccode() const { return screen->tranObject()->dt()->doccode(); }
};

} // namespace

// Choosing a document type rebuilds the menu's tiles from inside the tapped tile's own tap; every road
// there, each way back, and no empty document left behind among the parked sales.
TEST_F(SaleTapsTest, DocumentTypesAreChosenByTappingTheMenuTiles)
{
    openForHands();
    const struct {
        const char* tile;
        const char* doccode;
    } cases[] = {
        {"labelDocCodeInvoice", "TPY"},
        {"labelDocCodeReturn", "PEP"},
        {"labelDocCodeOrder", "PAR"},
        {"labelDocCodeSales", "ALP"},
        {"labelDocCodeOrder", "PAR"},
    };
    QString current = QStringLiteral("labelDocCodeSales");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        ASSERT_TRUE(Taps::tapName(QStringLiteral("leftBottomMenuButton")));
        ASSERT_TRUE(Taps::tapText(current)) << "the documents entry names the current type";
        ASSERT_TRUE(Taps::tapText(QString::fromLatin1(c.tile)));
        EXPECT_EQ(doccode(), QString::fromLatin1(c.doccode));
        current = QString::fromLatin1(c.tile);
        EXPECT_EQ(count("SELECT count(*) FROM dt_temp"), 1) << "only the document on screen";
    }
}

// Park and resume from the shortcut bar, with the lines scanned in between; the resume tile counts what is
// parked.
TEST_F(SaleTapsTest, ParkAndResumeFromTheShortcutTiles)
{
    openForHands();
    Taps::scan(QStringLiteral("5200000000011"));
    Taps::scan(QStringLiteral("5200000000028"));
    ASSERT_EQ(lines(), 2);
    const qint64 parked = *screen->tranObject()->dt()->map();

    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelBottomMenuPark")));
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ?", {parked}), 1);
    auto* resume = qobject_cast<DataPickerCollectionViewCell*>(
        Taps::findByText(QStringLiteral("labelBottomMenuUnpark"))->parentWidget());
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->bubbleLabel()->text(), QStringLiteral("1"));

    ASSERT_TRUE(Taps::tap(resume));
    EXPECT_EQ(*screen->tranObject()->dt()->map(), parked);
    EXPECT_EQ(lines(), 2);
    Taps::scan(QStringLiteral("5200000000011"));
    EXPECT_EQ(lines(), 3) << "the scan after resuming counts";
}
