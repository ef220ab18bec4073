/*
 * Checks how a terminal's answer to a card request is turned into a plan, with plain facts and no
 * database. The helpers build the facts for a request of 10.00, a table pairs each set of facts
 * with the plan expected of it, and one loop puts every row through CardAnswerPlan::decide. The
 * helpers nest: answerFacts is the base, afterCashiersApproved and withoutMine start from it, and
 * ofTotal and onAReturn change one field of facts already built. The moves of each row are also
 * held against CardRequestStates, so the table and the state rules have to change together.
 */
#include "retail/checkout/CardAnswerPlan.h"

#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"

#include <gtest/gtest.h>

namespace {

using AnswerRow = CardAnswerPlan::Row;
using AnswerTell = CardAnswerPlan::Tell;

// The terminal's answer to a request of 10.00, as the plan takes it.
CardAnswerFacts answerFacts(int requestState, bool saleOpen, std::optional<double> approved)
{
    // Fields not set here keep the defaults of CardAnswerFacts. The table relies on that: a plain
    // open sale must count as one that takes money in and has something to pay, or "approved as
    // asked on an open sale" would be refused.
    CardAnswerFacts f;
    f.requestState = requestState;
    f.asked = 10;
    f.saleOpen = saleOpen;
    f.approved = approved.has_value();
    // Three kinds of answer come out of one optional. 8 gives approved, readable and amount 8; 0
    // gives approved but not readable, which is the unreadable amount of the table; an empty
    // optional gives neither, with amount 0, and stands for a decline.
    f.readable = approved && *approved > 0;
    f.amount = approved.value_or(0);
    return f;
}

// The same after the cashier's "approved on the terminal" of 10.00, its approval in `mineState`.
CardAnswerFacts afterCashiersApproved(int mineState, bool saleOpen, std::optional<double> approved)
{
    // The request state is fixed to ConfirmedApproved, since only the cashier's word brings a
    // request here; what varies is how far the cashier's approval has gone since.
    CardAnswerFacts f = answerFacts(CardRequest::ConfirmedApproved, saleOpen, approved);
    f.mineState = mineState;
    // Equal to the amount asked, so a case disagrees with the cashier only through `approved`: 10
    // confirms, 5 is less, 15 is above both.
    f.mineAmount = 10;
    // Only a waiting approval has a payment row on the open sale that the plan could change or
    // remove. With any other state, such as Refund, the table expects the row to be Kept.
    f.mineHasRow = mineState == CardApproval::Waiting;
    // An approval already kept for a refund carries its reason. The terminal's later approval of
    // 10 is then refused for the same reason, and the table expects the cashier to be told nothing
    // new.
    f.mineRefusal = mineState == CardApproval::Refund ? CardApproval::NotRecorded : QString();
    return f;
}

// After the cashier's "approved on the terminal", the approval it names not found.
CardAnswerFacts withoutMine(std::optional<double> approved)
{
    // No mine field is set, so the request says "approved" while no approval is there to show what
    // became of it. The sale is open, so the refusal expected for an approval of 10 comes from the
    // missing approval and not from a sale that is gone.
    return answerFacts(CardRequest::ConfirmedApproved, true, approved);
}

// The same with the sale's stored total.
CardAnswerFacts ofTotal(CardAnswerFacts f, double total)
{
    // A total of 0 and a total that was not set are different facts: with 0 an approval of 8 is
    // kept for a refund, with none set the same 8 waits for its sale. The facts come by value, so
    // the caller's own stay unchanged.
    f.saleTotal = total;
    return f;
}

// The same while its sale is a document that pays out (a return).
CardAnswerFacts onAReturn(CardAnswerFacts f)
{
    // Paying out outweighs the amount: 8 of 10 is told as Partial on a sale, but on a return it
    // becomes a Refund with PaysOut. A decline is not affected, as there is no money to give back.
    f.saleTakesMoneyIn = false;
    return f;
}

} // namespace

// Every road of a terminal's answer: what the approval becomes, the cashier's approval and its row, the
// request's move, and what the cashier hears (told whenever it differs from what the screen last showed).
TEST(CardAnswerPlanTest, EachAnswerMakesItsPlan)
{
    // Left empty on purpose: answerFacts reads an empty optional as a decline.
    const std::optional<double> declined;
    const struct {
        const char* name;
        CardAnswerFacts facts;
        // Compared only when the terminal approved. The rows of a decline carry a value here just
        // to fill the field, so Waiting or Disputed in them states no expectation.
        int approvalState;
        QString refusal;
        // Empty means the cashier's approval keeps its state, as it does once a sale was finished
        // with it. A row that sets this must have facts with a mineState, because the check of
        // allowed moves reads it.
        std::optional<int> mineTo;
        // The row follows the money: it takes the terminal's amount when that approval can wait
        // for the sale, and is removed when the terminal declined or its approval must be
        // refunded. It stays Kept when the sale is gone, even though the facts still say there is
        // a row.
        AnswerRow row;
        // Empty leaves the request where it is: an answer already stands, or nothing shows that a
        // sale took the cashier's approval.
        std::optional<int> requestTo;
        // Not the same as moving to Answered. After a finished sale the same amount moves the
        // request there with this false, since the cashier's approval remains the one booked.
        bool namesAnswer;
        // A refused approval is told in two ways: RefusedApproved when the cashier's own approval
        // was still waiting, Refusal when there was none to take back.
        AnswerTell tell;
    } cases[] = {
        {"approved as asked on an open sale", answerFacts(CardRequest::Sent, true, 10), CardApproval::Waiting, {},
         {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Nothing},
        {"approved above the amount asked", answerFacts(CardRequest::Sent, true, 15), CardApproval::Refund,
         CardApproval::AboveRequest, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Refusal},
        {"approved after its sale went", answerFacts(CardRequest::Sent, false, 10), CardApproval::Refund,
         CardApproval::NotRecorded, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Refusal},
        {"approved, its amount unreadable", answerFacts(CardRequest::Sent, true, 0), CardApproval::Refund,
         CardApproval::UnreadableAmount, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Refusal},
        {"declined while waiting", answerFacts(CardRequest::Sent, true, declined), CardApproval::Waiting, {}, {},
         AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Nothing},
        {"approved after the cashier's \"not approved\"", answerFacts(CardRequest::ConfirmedNotApproved, true, 10),
         CardApproval::Waiting, {}, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::ApprovedAfterNotApproved},
        {"approved after \"not approved\", its sale's total 35.00",
         ofTotal(answerFacts(CardRequest::ConfirmedNotApproved, true, 10), 35), CardApproval::Waiting, {}, {},
         AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::ApprovedAfterNotApproved},
        {"approved after \"not approved\", its sale's total 0.00: nothing to pay",
         ofTotal(answerFacts(CardRequest::ConfirmedNotApproved, true, 10), 0), CardApproval::Refund,
         CardApproval::NotRecorded, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Refusal},
        {"approved while waiting, its sale's total 0.00", ofTotal(answerFacts(CardRequest::Sent, true, 8), 0),
         CardApproval::Refund, CardApproval::NotRecorded, {}, AnswerRow::Kept, CardRequest::Answered, true,
         AnswerTell::Refusal},
        {"approved for less than asked", answerFacts(CardRequest::Sent, true, 8), CardApproval::Waiting, {}, {},
         AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Partial},
        {"approved after \"not approved\", the sale a return now",
         onAReturn(answerFacts(CardRequest::ConfirmedNotApproved, true, 10)), CardApproval::Refund,
         CardApproval::PaysOut, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Refusal},
        {"approved while waiting, the sale a return now", onAReturn(answerFacts(CardRequest::Sent, true, 8)),
         CardApproval::Refund, CardApproval::PaysOut, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Refusal},
        {"declined after \"not approved\", the sale a return now",
         onAReturn(answerFacts(CardRequest::ConfirmedNotApproved, true, declined)), CardApproval::Waiting, {}, {},
         AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Nothing},
        {"the cashier's approval confirmed on a return", onAReturn(afterCashiersApproved(CardApproval::Waiting, true, 10)),
         CardApproval::Refund, CardApproval::PaysOut, CardApproval::Replaced, AnswerRow::Removed, CardRequest::Answered,
         true, AnswerTell::RefusedApproved},
        {"declined after the cashier's \"not approved\"", answerFacts(CardRequest::ConfirmedNotApproved, true, declined),
         CardApproval::Waiting, {}, {}, AnswerRow::Kept, CardRequest::Answered, true, AnswerTell::Nothing},
        {"approved once more after an answer stands", answerFacts(CardRequest::Answered, true, 10),
         CardApproval::Refund, CardApproval::NotRecorded, {}, AnswerRow::Kept, {}, false, AnswerTell::Refusal},
        {"declined once more after an answer stands", answerFacts(CardRequest::Answered, true, declined),
         CardApproval::Waiting, {}, {}, AnswerRow::Kept, {}, false, AnswerTell::Nothing},
        {"the cashier's approval confirmed", afterCashiersApproved(CardApproval::Waiting, true, 10),
         CardApproval::Waiting, {}, CardApproval::Replaced, AnswerRow::TakesTerminalAmount, CardRequest::Answered, true,
         AnswerTell::Nothing},
        {"the cashier's approval, the terminal's less", afterCashiersApproved(CardApproval::Waiting, true, 5),
         CardApproval::Waiting, {}, CardApproval::Replaced, AnswerRow::TakesTerminalAmount, CardRequest::Answered, true,
         AnswerTell::ApprovedOther},
        {"the cashier's approval, the terminal declined", afterCashiersApproved(CardApproval::Waiting, true, declined),
         CardApproval::Waiting, {}, CardApproval::Replaced, AnswerRow::Removed, CardRequest::Answered, true,
         AnswerTell::DeclinedApproved},
        {"the cashier's approval, the terminal's above it", afterCashiersApproved(CardApproval::Waiting, true, 15),
         CardApproval::Refund, CardApproval::AboveRequest, CardApproval::Replaced, AnswerRow::Removed, CardRequest::Answered,
         true, AnswerTell::RefusedApproved},
        {"the cashier's approval kept for a refund, then confirmed", afterCashiersApproved(CardApproval::Refund, true, 10),
         CardApproval::Refund, CardApproval::NotRecorded, CardApproval::Replaced, AnswerRow::Kept, CardRequest::Answered, true,
         AnswerTell::Nothing},
        {"the cashier's approval of a gone sale, then confirmed", afterCashiersApproved(CardApproval::Waiting, false, 10),
         CardApproval::Refund, CardApproval::NotRecorded, CardApproval::Replaced, AnswerRow::Kept, CardRequest::Answered, true,
         AnswerTell::RefusedApproved},
        {"after the sale, the same amount", afterCashiersApproved(CardApproval::Booked, false, 10),
         CardApproval::Matched, {}, {}, AnswerRow::Kept, CardRequest::Answered, false, AnswerTell::Nothing},
        {"after the sale, another amount", afterCashiersApproved(CardApproval::Booked, false, 5),
         CardApproval::Disputed, {}, {}, AnswerRow::Kept, CardRequest::Contested, false, AnswerTell::DisagreesAfterSale},
        {"after the sale, a decline", afterCashiersApproved(CardApproval::Booked, false, declined),
         CardApproval::Disputed, {}, {}, AnswerRow::Kept, CardRequest::Contested, false, AnswerTell::DisagreesAfterSale},
        {"after the cashier's approval was settled by hand, a decline", afterCashiersApproved(CardApproval::Settled, false, declined),
         CardApproval::Disputed, {}, {}, AnswerRow::Kept, CardRequest::Contested, false, AnswerTell::DisagreesAfterSale},
        // Nothing says its sale was finished with the cashier's approval: the request stays, the sale is not
        // told it was completed by card, and an approval is kept for a refund.
        {"the cashier's approval missing, a decline", withoutMine(declined), CardApproval::Waiting, {}, {},
         AnswerRow::Kept, {}, false, AnswerTell::Nothing},
        {"the cashier's approval missing, an approval", withoutMine(10), CardApproval::Refund, CardApproval::NotRecorded,
         {}, AnswerRow::Kept, {}, false, AnswerTell::Refusal},
        {"the cashier's approval in a state no sale took, a decline", afterCashiersApproved(CardApproval::Replaced, true, declined),
         CardApproval::Waiting, {}, {}, AnswerRow::Kept, {}, false, AnswerTell::Nothing},
        {"the cashier's approval in a state no sale took, an approval", afterCashiersApproved(CardApproval::Matched, true, 10),
         CardApproval::Refund, CardApproval::NotRecorded, {}, AnswerRow::Kept, {}, false, AnswerTell::Refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The plan depends on the facts alone, so the cases share nothing and their order is free.
        const CardAnswerPlan plan = CardAnswerPlan::decide(c.facts);
        // A decline leaves no approval to store, so its state and refusal have no meaning to
        // compare.
        if (c.facts.approved) {
            EXPECT_EQ(plan.approvalState, c.approvalState);
            EXPECT_EQ(plan.refusal, c.refusal);
        }
        // An empty optional equals only another empty one, so a move the table does not expect
        // fails here as surely as a missing one.
        EXPECT_EQ(plan.mineTo, c.mineTo);
        EXPECT_EQ(plan.row, c.row);
        EXPECT_EQ(plan.requestTo, c.requestTo);
        EXPECT_EQ(plan.namesAnswer, c.namesAnswer);
        EXPECT_EQ(plan.tell, c.tell);
        // Every move the plan makes is one the states allow.
        if (c.mineTo) {
            // This tests the move the table names, from the state in the facts, for example
            // Waiting to Replaced. Both are dereferenced, so a row with mineTo has to come from
            // afterCashiersApproved.
            EXPECT_TRUE(CardRequestStates::allows(CardRequestStates::Record::Approval, *c.facts.mineState, *c.mineTo));
        }
        if (plan.requestTo) {
            // Here the plan's own move is tested, so a wrong one is also reported as forbidden
            // when the states do not allow it.
            EXPECT_TRUE(CardRequestStates::allows(CardRequestStates::Record::Request, c.facts.requestState, *plan.requestTo));
        }
    }
}
