/*
 * Checks the pricing arithmetic: quantities, prices and discounts go in as doubles, and amounts
 * come out as whole cents. Prices include VAT, so net and VAT are split out of what is left after
 * the discounts. Document tests run priceDocument and pass the result to expectAddsUp, which
 * compares the lines, the VAT analysis and the totals with each other; the other tests pin down
 * priceLine, spreadDiscount and toScaled, where the rounding is decided.
 */
#include "records/TransactionPricing.h"

#include <gtest/gtest.h>

using namespace TransactionPricing;

namespace {

// The percentage comes before the amount, so a line with only an amount discount needs
// std::nullopt in fourth place.
LineInput line(double qty, double price, double vat, std::optional<double> discPerc = std::nullopt,
               std::optional<double> discValue = std::nullopt)
{
    LineInput in;
    in.qty = qty;
    in.price = price;
    in.vatPerc = vat;
    in.discPerc = discPerc;
    in.discValue = discValue;
    return in;
}

// The invariants every priced document must keep, to the cent.
void expectAddsUp(const DocumentAmounts& doc)
{
    qint64 net = 0, vat = 0, payable = 0, shares = 0;
    for (const LineAmounts& a : doc.lines) {
        // dtDisc is the line's share of the document discount. A 12.40 line at 24 % with a share
        // of 1.24 leaves 11.16, which must split exactly into 9.00 net and 2.16 VAT.
        EXPECT_EQ(a.net + a.vat, a.finalValue - a.dtDisc);
        net += a.net;
        vat += a.vat;
        payable += a.payable();
        shares += a.dtDisc;
    }
    qint64 analysisNet = 0, analysisVat = 0;
    for (const VatAmounts& v : doc.vatAnalysis) {
        analysisNet += v.net;
        analysisVat += v.vat;
    }
    // The analysis is compared with the total as net plus VAT together; its two parts are not
    // matched separately against doc.net and doc.vat.
    EXPECT_EQ(analysisNet + analysisVat, doc.total());
    EXPECT_EQ(net, doc.net);
    EXPECT_EQ(vat, doc.vat);
    EXPECT_EQ(payable, doc.total());
    EXPECT_EQ(shares, doc.docDisc);
    // This holds for returns too, where both values are negative: -15.00 less a discount of -7.50
    // is -7.50.
    EXPECT_EQ(doc.totalLineValue - doc.docDisc, doc.total());
}

} // namespace

TEST(TransactionPricing, WorkedCase)
{
    // The lines are worth 12.40 and 2.60, together 15.00. The VAT inside them is 12.40 x 24 / 124
    // = 2.40 and 2.60 x 13 / 113 = 0.299, rounded to 0.30.
    const DocumentAmounts doc = priceDocument({line(1, 12.40, 24), line(2, 1.30, 13)}, std::nullopt, std::nullopt);
    EXPECT_EQ(doc.total(), 1500);
    ASSERT_EQ(doc.vatAnalysis.size(), 2);
    EXPECT_DOUBLE_EQ(doc.vatAnalysis.at(0).vatPerc, 24.0);
    EXPECT_EQ(doc.vatAnalysis.at(0).net, 1000);
    EXPECT_EQ(doc.vatAnalysis.at(0).vat, 240);
    EXPECT_DOUBLE_EQ(doc.vatAnalysis.at(1).vatPerc, 13.0);
    EXPECT_EQ(doc.vatAnalysis.at(1).net, 230);
    EXPECT_EQ(doc.vatAnalysis.at(1).vat, 30);
    expectAddsUp(doc);
}

TEST(TransactionPricing, AwkwardDocumentsAddUpToTheCent)
{
    struct Case {
        const char* name;
        QList<LineInput> lines;
        std::optional<double> discPerc;
        std::optional<double> discValue;
        qint64 total;
        qint64 docDisc;
    };
    // The last two numbers of a case are the total and the document discount, in cents. An amount
    // above the document's value is cut to it: 5.00 off 1.00 gives a discount of 100 and a total
    // of 0. In the last case 9.99 less 15 % (1.50) is 8.49 and 9.98 less 1.11 is 8.87, together
    // 17.36, with no document discount.
    const QList<Case> cases = {
        // 12.40 + 2.60 + 3.33 = 18.33; 10 % = 1.83 (1.833 rounded), spread 1.24 / 0.26 / 0.33.
        {"10% over three lines at two rates", {line(1, 12.40, 24), line(2, 1.30, 13), line(3, 1.11, 24)}, 10, std::nullopt,
         1650, 183},
        {"a 0% line keeps no VAT", {line(1, 5.00, 0), line(1, 12.40, 24)}, 10, std::nullopt, 1566, 174},
        // The return line (-1.30) is not discounted; the discount goes on the sale line.
        {"a return line", {line(1, 12.40, 24), line(-1, 1.30, 13)}, std::nullopt, 1.00, 1010, 100},
        {"a document that is only a return", {line(-2, 1.30, 13), line(-1, 12.40, 24)}, 50, std::nullopt, -750, -750},
        // Three cents over three lines of one cent: one cent each, never more than a line is worth.
        {"0.01 lines", {line(1, 0.01, 24), line(1, 0.01, 13), line(1, 0.01, 0)}, std::nullopt, 0.03, 0, 3},
        {"0.01 lines, one cent off", {line(1, 0.01, 24), line(1, 0.01, 13), line(1, 0.01, 0)}, std::nullopt, 0.01, 2, 1},
        {"a discount larger than the document", {line(1, 1.00, 24)}, std::nullopt, 5.00, 0, 100},
        // 1.00 + 1.49 = 2.49; 7.5 % = 0.18675 -> 0.19.
        {"weighed quantities", {line(0.333, 2.99, 13), line(1.5, 0.99, 24)}, 7.5, std::nullopt, 230, 19},
        {"line discounts by percent and amount", {line(3, 3.33, 24, 15), line(2, 4.99, 13, std::nullopt, 1.11)}, std::nullopt,
         std::nullopt, 1736, 0},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, including those raised inside expectAddsUp.
        SCOPED_TRACE(c.name);
        const DocumentAmounts doc = priceDocument(c.lines, c.discPerc, c.discValue);
        expectAddsUp(doc);
        EXPECT_EQ(doc.docDisc, c.docDisc);
        EXPECT_EQ(doc.total(), c.total);
    }
}

TEST(TransactionPricing, WeighedQuantityRoundsOncePerLine)
{
    // 0.333 x 2.99 = 0.99567 -> 1.00; 1.5 x 0.99 = 1.485 -> 1.49 (half away from zero).
    const DocumentAmounts doc = priceDocument({line(0.333, 2.99, 13), line(1.5, 0.99, 24)}, std::nullopt, std::nullopt);
    EXPECT_EQ(doc.lines.at(0).initial, 100);
    EXPECT_EQ(doc.lines.at(1).initial, 149);
    // The total adds the rounded lines. Rounding only the sum, 0.99567 + 1.485 = 2.48067, would
    // give 2.48 and disagree with the printed lines.
    EXPECT_EQ(doc.total(), 249);
}

TEST(TransactionPricing, LineDiscountFollowsTheLineSign)
{
    const LineAmounts sale = priceLine(line(2, 5.00, 24, std::nullopt, 1.50));
    EXPECT_EQ(sale.disc, 150);
    EXPECT_EQ(sale.finalValue, 850);
    // The amount is given as positive 1.50 but takes the sign of the line: -10.00 less -1.50 is
    // -8.50, the exact mirror of the sale.
    const LineAmounts ret = priceLine(line(-2, 5.00, 24, std::nullopt, 1.50));
    EXPECT_EQ(ret.disc, -150);
    EXPECT_EQ(ret.finalValue, -850);
    EXPECT_EQ(ret.vat, -165); // 8.50 x 24 / 124 = 1.6451... -> 1.65
    // A percentage wins over an amount; 0 % leaves the amount in force.
    EXPECT_EQ(priceLine(line(1, 10.00, 24, 10, 3.00)).disc, 100);
    EXPECT_EQ(priceLine(line(1, 10.00, 24, 0, 3.00)).disc, 300);
}

// Each line first gets the whole cents of its proportional share, then the cents left over go out
// one by one. For 5 over 33, 33 and 34 the shares are 1.65, 1.65 and 1.70: one cent each, then one
// to the third line and one to the first. The result has an entry for every line, even when the
// discount is 0.
TEST(TransactionPricing, SpreadGivesLeftoverCentsToLargestRemainders)
{
    // 1.00 over three equal lines: 0.33 each and the left-over cent to the first of the ties.
    EXPECT_EQ(spreadDiscount(100, {300, 300, 300}), (QList<qint64>{34, 33, 33}));
    // 0.10 over 1.00 / 2.00 / 7.00: exact shares 0.01 / 0.02 / 0.07.
    EXPECT_EQ(spreadDiscount(10, {100, 200, 700}), (QList<qint64>{1, 2, 7}));
    // 0.05 over 0.33 / 0.33 / 0.34: remainders decide, the larger line wins a tie.
    EXPECT_EQ(spreadDiscount(5, {33, 33, 34}), (QList<qint64>{2, 1, 2}));
    // Lines of the other sign and zero lines take nothing.
    EXPECT_EQ(spreadDiscount(50, {1000, -200, 0}), (QList<qint64>{50, 0, 0}));
    EXPECT_EQ(spreadDiscount(0, {100}), (QList<qint64>{0}));
}

TEST(TransactionPricing, ToScaledReadsNumbersAsWritten)
{
    struct Case {
        double value;
        int decimals;
        qint64 expected;
    };
    // 1.005 and 2.675 are stored as doubles slightly below the written number, so multiplying by
    // 100 and rounding can lose a cent; the half must still round away from zero. 1.004999 guards
    // the other side and must stay at 100. The last value does not fit in 32 bits once scaled.
    const QList<Case> cases = {{1.005, 2, 101}, {-2.675, 2, -268}, {20.069999999999997, 2, 2007}, {1.004999, 2, 100},
                               {0.29, 2, 29},   {12.40, 2, 1240},  {0.333, 3, 333},              {1e-9, 2, 0},
                               {0.0, 2, 0},     {123456789.12, 2, 12345678912}};
    for (const Case& c : cases)
        EXPECT_EQ(toScaled(c.value, c.decimals), c.expected) << c.value;
}
