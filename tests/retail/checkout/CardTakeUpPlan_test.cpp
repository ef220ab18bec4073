#include "retail/checkout/CardTakeUpPlan.h"

#include "retail/checkout/CardApproval.h"

#include <gtest/gtest.h>

namespace {

using TakeUpApproval = CardTakeUpFacts::Approval;
using TakeUpRow = CardTakeUpFacts::Row;

const QString kCash = QStringLiteral("01");
const QString kCard = QStringLiteral("02");

TakeUpApproval heldAt(qint64 line, double amount)
{
    return {line, kCard, amount, true};
}

TakeUpApproval unheld(double amount, bool wayKnown = true)
{
    return {std::nullopt, kCard, amount, wayKnown};
}

TakeUpRow cashRow(qint64 line, double value)
{
    return {line, kCash, value, false};
}

TakeUpRow cardRow(qint64 line, double value)
{
    return {line, kCard, value, false};
}

// A sale of 35.00.
CardTakeUpFacts takeUpFacts(QList<TakeUpRow> rows, QList<TakeUpApproval> waiting, QList<TakeUpApproval> replaced = {})
{
    CardTakeUpFacts f;
    f.total = 35;
    f.rows = std::move(rows);
    f.waiting = std::move(waiting);
    f.replaced = std::move(replaced);
    return f;
}

CardTakeUpFacts with(CardTakeUpFacts f, double pending, bool handedOver = false)
{
    f.pending = pending;
    f.handedOver = handedOver;
    return f;
}

// The same on a document that pays out (the sale turned into a return).
CardTakeUpFacts payingOut(CardTakeUpFacts f)
{
    f.takesMoneyIn = false;
    return f;
}

// The plan in short: -rN row N goes, ~rN=V row N takes V, +aN@L=V approval N becomes line L of V,
// !aN:why approval N kept for a refund.
std::string takeUpPlanText(const CardTakeUpPlan& plan)
{
    QStringList parts;
    for (const int r : plan.removed)
        parts << QStringLiteral("-r%1").arg(r);
    for (const auto& a : plan.amounts)
        parts << QStringLiteral("~r%1=%2").arg(a.row).arg(a.value);
    for (const auto& a : plan.appended)
        parts << QStringLiteral("+a%1@%2=%3").arg(a.approval).arg(a.line).arg(a.amount);
    for (const auto& r : plan.refused) {
        const QString why = r.refusal == CardApproval::NotRecorded ? QStringLiteral("not-recorded")
            : r.refusal == CardApproval::UnknownWay                ? QStringLiteral("unknown-way")
            : r.refusal == CardApproval::PaysOut                   ? QStringLiteral("pays-out")
                                                                   : r.refusal;
        parts << QStringLiteral("!a%1:%2").arg(r.approval).arg(why);
    }
    return parts.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// What the stored approvals make of the open sale's rows, on every road that matters: what the screen's rows
// become, which approvals are refused and why, and that nothing is written when all is in line.
TEST(CardTakeUpPlanTest, EachSetOfApprovalsMakesItsPlan)
{
    const struct {
        const char* name;
        CardTakeUpFacts facts;
        const char* plan;
    } cases[] = {
        {"an approval already a row of its amount", takeUpFacts({cashRow(1, 5), cardRow(2, 10)}, {heldAt(2, 10)}), ""},
        {"an approval already a row of another amount", takeUpFacts({cashRow(1, 5), cardRow(2, 10)}, {heldAt(2, 7)}),
         "~r1=7"},
        {"a gift card's mirror on the approval's line is not its row",
         takeUpFacts({{2, kCard, 10, true}}, {heldAt(2, 10)}), "+a0@3=10"},
        {"a replaced approval's row is withdrawn",
         takeUpFacts({cashRow(1, 5), cardRow(2, 10), cashRow(3, 1)}, {}, {heldAt(2, 10)}), "-r1"},
        {"a replaced approval's row the terminal's approval holds stays",
         takeUpFacts({cardRow(2, 10)}, {heldAt(2, 7)}, {heldAt(2, 10)}), "~r0=7"},
        {"a replaced approval leaves a row of another way", takeUpFacts({cashRow(2, 10)}, {}, {heldAt(2, 10)}), ""},
        {"an unheld approval that fits", takeUpFacts({cashRow(1, 5)}, {unheld(10)}), "+a0@2=10"},
        {"an unheld approval of exactly what remains", takeUpFacts({cashRow(4, 25)}, {unheld(10)}), "+a0@5=10"},
        {"an unheld approval above what remains", takeUpFacts({cashRow(1, 30)}, {unheld(10)}), "!a0:not-recorded"},
        {"nothing left to pay", takeUpFacts({cashRow(1, 35)}, {unheld(0.01)}), "!a0:not-recorded"},
        {"requests without an answer hold the rest", with(takeUpFacts({cashRow(1, 5)}, {unheld(10)}), 25),
         "!a0:not-recorded"},
        {"the rows were handed over", with(takeUpFacts({cashRow(1, 5)}, {unheld(10)}), 0, true), "!a0:not-recorded"},
        {"an unknown way", takeUpFacts({}, {unheld(10, false)}), "!a0:unknown-way"},
        {"the second approval no longer fits, the third does",
         takeUpFacts({cashRow(1, 15)}, {unheld(12), unheld(10), unheld(8)}), "+a0@2=12 +a2@3=8 !a1:not-recorded"},
        {"a changed amount counts in what remains",
         takeUpFacts({cashRow(1, 20), cardRow(2, 10)}, {heldAt(2, 7), unheld(8)}), "~r1=7 +a1@3=8"},
        {"a withdrawn row makes room", takeUpFacts({cashRow(1, 25), cardRow(2, 10)}, {unheld(10)}, {heldAt(2, 10)}),
         "-r1 +a0@2=10"},
        {"a return is never given a card row", payingOut(takeUpFacts({}, {unheld(10)})), "!a0:pays-out"},
        {"a return with cash refunded", payingOut(takeUpFacts({cashRow(1, 5)}, {unheld(10), unheld(8)})),
         "!a0:pays-out !a1:pays-out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CardTakeUpPlan plan = CardTakeUpPlan::decide(c.facts);
        EXPECT_EQ(takeUpPlanText(plan), c.plan);
        EXPECT_EQ(plan.isEmpty(), std::string(c.plan).empty());
        // Only rows that change are written; a refusal alone writes no row.
        EXPECT_EQ(plan.writesRows(), !plan.removed.isEmpty() || !plan.amounts.isEmpty() || !plan.appended.isEmpty());
    }
}

// The rows that are the owner's, whatever the screen's copy shows: the row a waiting approval holds (at any
// amount) and the row a replaced approval had; cash, other ways and gift-card mirrors are the cashier's.
TEST(CardTakeUpPlanTest, TheOwnersRowsAreThoseAnApprovalStandsFor)
{
    const CardTakeUpFacts facts = takeUpFacts(
        {cashRow(1, 5), cardRow(2, 10), cardRow(3, 4), {4, kCard, 6, true}, cardRow(5, 2), cashRow(6, 1)},
        {heldAt(2, 7), heldAt(4, 6)}, {heldAt(3, 4), heldAt(5, 9)});
    EXPECT_EQ(CardTakeUpPlan::approvalRows(facts), (QList<int>{1, 2}));
    EXPECT_EQ(CardTakeUpPlan::rowOfWaiting(facts, 0), 1);
    EXPECT_EQ(CardTakeUpPlan::rowOfWaiting(facts, 1), -1);
}
