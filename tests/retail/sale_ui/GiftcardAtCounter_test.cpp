// Paying with a gift card at the counter, as the cashier does it: the redemption sheet's amount starts at
// what is due (or at the card's balance when that is less), and a scanned card number's Enter uses the card
// as a tap on the button does.

#include "SaleScreenFixture.h"

#include "support/Taps.h"

#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/GiftcardSearchViewController.h"

#include <QApplication>

namespace {

// Card 9000000000018 holds 50.00; the store takes cards as payment (way "20").
class GiftcardAtCounterTest : public SaleScreenTest {
protected:
    void SetUp() override
    {
        SaleScreenTest::SetUp();
        db->exec("INSERT INTO payway (code, descr, type, active) VALUES ('20', 'Gift card', 3, 1)");
        db->exec("INSERT INTO giftcard_scenario (code, descr, allows_redeem, payway_redeem) VALUES ('GC1', 'Cards', 1, '20')");
        db->exec("UPDATE store SET giftcard_scenario = 'GC1'");
        db->exec("INSERT INTO giftcard_tran (map, pda, line, code1, type, value, canceled) "
                 "VALUES (5, 'BO', 1, '9000000000018', 1, 50.00, 0)");
        PersistentRecord::uncacheAllModels();
        SalesMenuListMethods::forgetCaches();
    }
    static GiftcardSearchViewController* sheet()
    {
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* g = qobject_cast<GiftcardSearchViewController*>(w); g && g->isVisible())
                return g;
        }
        return nullptr;
    }
    static double padAmount(GiftcardSearchViewController* cards)
    {
        return cards->numPadViewController()->getNumberValue().value_or(-1);
    }
};

} // namespace

TEST_F(GiftcardAtCounterTest, TheAmountStartsAtWhatIsDueOrTheBalanceAndAScannedCardIsUsedAtOnce)
{
    const struct {
        const char* what;
        int items;          // of 2.50 each
        double pad;         // the amount the sheet starts at
        double taken;       // what the scanned card pays
        double afterwards;  // where the pad starts for the next card
    } cases[] = {
        {"less is due than the card holds", 8, 20.0, 20.0, -1},
        {"more is due than the card holds", 30, 75.0, 50.0, 25.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* sale = openFromMenu();
        for (int i = 0; i < c.items; ++i)
            scan(QStringLiteral("5200000000011"));
        sale->loadGiftcardSearchVC();
        settle();
        GiftcardSearchViewController* cards = sheet();
        ASSERT_TRUE(cards);
        ASSERT_TRUE(cards->isRedeemMode());
        EXPECT_DOUBLE_EQ(padAmount(cards), c.pad);

        // The scanner types the number into the field and ends with Enter: no tap on the button.
        ASSERT_TRUE(Taps::tap(cards->codeField()));
        Taps::scan(QStringLiteral("9000000000018"));
        settle();
        EXPECT_EQ(cards->removeButtons().size(), 1) << cards->messageLabel()->text().toStdString();
        EXPECT_DOUBLE_EQ(sale->salesTranObject()->giftCardPaywayTotalValue(), c.taken);
        EXPECT_TRUE(cards->codeField()->text().isEmpty());
        EXPECT_DOUBLE_EQ(padAmount(cards), c.afterwards) << "the next card starts at what is left";

        cards->closeVC();
        settle();
        screen.reset();
        settle();
    }
}

TEST_F(GiftcardAtCounterTest, AnAmountTypedByTheCashierIsKept)
{
    auto* sale = openFromMenu();
    for (int i = 0; i < 8; ++i)
        scan(QStringLiteral("5200000000011")); // 20.00 due
    sale->loadGiftcardSearchVC();
    settle();
    GiftcardSearchViewController* cards = sheet();
    ASSERT_TRUE(cards);
    for (const char* key : {"5"})
        ASSERT_TRUE(Taps::tapText(QString::fromLatin1(key), cards->numPadViewController()));
    ASSERT_TRUE(Taps::tap(cards->codeField()));
    Taps::scan(QStringLiteral("9000000000018"));
    settle();
    EXPECT_DOUBLE_EQ(sale->salesTranObject()->giftCardPaywayTotalValue(), 5.0);
    EXPECT_DOUBLE_EQ(padAmount(cards), 15.0);
}
