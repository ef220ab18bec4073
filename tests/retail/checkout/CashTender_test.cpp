/*
 * Checks how cash handed over is counted against an amount due. Taps on notes and coins add up,
 * while the exact amount, the pad and Clear each replace what was counted. The return value is the
 * amount due less the cash, so change is negative.
 */
#include "retail/checkout/CashTender.h"

#include <gtest/gtest.h>

namespace {
// Gives -1 for a code not in the list; an index from the notes is only good for tapBanknote, one
// from the coins only for tapCoin.
int indexOf(const QList<CashTender::Piece>& pieces, const QString& code)
{
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).code == code)
            return i;
    }
    return -1;
}
} // namespace

TEST(CashTender, PiecesExactClearAndPad)
{
    CashTender tender(37.40);
    EXPECT_FALSE(tender.isDoneEnabled());
    const int twenty = indexOf(tender.banknotes(), "20");
    tender.tapBanknote(twenty);
    tender.tapBanknote(twenty);
    EXPECT_DOUBLE_EQ(tender.cashValue(), 40.00);
    EXPECT_DOUBLE_EQ(tender.returnValue(), -2.60);
    // Holds above the amount too: 40.00 covers 37.40.
    EXPECT_TRUE(tender.isExactlySelected());
    EXPECT_EQ(tender.banknotes().at(twenty).count, 2);
    EXPECT_TRUE(tender.isDoneEnabled());

    // Exact, then a piece starts a new count.
    tender.exactly();
    EXPECT_DOUBLE_EQ(tender.cashValue(), 37.40);
    EXPECT_DOUBLE_EQ(tender.returnValue(), 0);
    EXPECT_TRUE(tender.isExactlySelected());
    EXPECT_EQ(tender.banknotes().at(twenty).count, 0);
    const int fifty = indexOf(tender.banknotes(), "50");
    tender.tapBanknote(fifty);
    EXPECT_DOUBLE_EQ(tender.cashValue(), 50.00);
    EXPECT_DOUBLE_EQ(tender.returnValue(), -12.60);
    EXPECT_EQ(tender.banknotes().at(fifty).count, 1);

    // The pad replaces the count; Clear resets.
    tender.tapCoin(indexOf(tender.coins(), "2"));
    tender.applyPadValue(100);
    EXPECT_DOUBLE_EQ(tender.cashValue(), 100.00);
    EXPECT_EQ(tender.banknotes().at(fifty).count, 0);
    tender.clear();
    EXPECT_DOUBLE_EQ(tender.cashValue(), 0);
    EXPECT_DOUBLE_EQ(tender.returnValue(), 37.40);
    EXPECT_FALSE(tender.isDoneEnabled());
    EXPECT_FALSE(tender.isExactlySelected());
}

TEST(CashTender, SumsKeepTheirCents)
{
    CashTender cents(1);
    const int cent = indexOf(cents.coins(), "0.01");
    for (int i = 0; i < 10; ++i)
        cents.tapCoin(cent);
    // Compared exactly: adding 0.01 ten times as plain doubles gives slightly less than 0.10, so
    // the sum has to be rounded to cents.
    EXPECT_EQ(cents.cashValue(), 0.10);
    EXPECT_EQ(cents.coins().at(cent).count, 10);

    // Beyond 2^17 a 32-bit float loses the cent; the count must not.
    CashTender large(131072.01);
    large.applyPadValue(131072.01);
    EXPECT_EQ(large.cashValue(), 131072.01);
    EXPECT_EQ(large.returnValue(), 0);
    large.tapCoin(cent);
    EXPECT_EQ(large.cashValue(), 131072.02);
    // The plain difference of these two doubles is not exactly -0.01 either.
    EXPECT_EQ(large.returnValue(), -0.01);
}
