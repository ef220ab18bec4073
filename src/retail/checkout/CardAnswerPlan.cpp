#include "retail/checkout/CardAnswerPlan.h"

#include "core/NumberMethods.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"

namespace {

bool cardAnswerSameCents(double a, double b)
{
    return withRoundedDouble(a) == withRoundedDouble(b);
}

// Kept for a refund for `why`, unless a reason stands already.
void cardAnswerRefuse(CardAnswerPlan& plan, const QString& why)
{
    if (plan.refusal.isEmpty())
        plan.refusal = why;
}

void cardAnswerSettle(CardAnswerPlan& plan)
{
    if (!plan.refusal.isEmpty())
        plan.approvalState = CardApproval::Refund;
}

// The request still waits for its answer (or the cashier said "not approved"): the terminal's is the answer.
void cardAnswerToOpenRequest(CardAnswerPlan& plan, const CardAnswerFacts& f, double amount, double asked)
{
    if (f.approved) {
        // More than was asked is no payment of this sale: the surplus would be handed out as change.
        if (f.readable && amount > asked)
            cardAnswerRefuse(plan, CardApproval::AboveRequest);
        else if (!f.saleOpen)
            cardAnswerRefuse(plan, CardApproval::NotRecorded);
        else if (!f.saleTakesMoneyIn)
            cardAnswerRefuse(plan, CardApproval::PaysOut);
        // Its row would push the sale over its total; telling "charged after all" first would send the
        // cashier to look for something to pay that is not there.
        else if (f.saleTotal && withRoundedDouble(*f.saleTotal) <= 0)
            cardAnswerRefuse(plan, CardApproval::NotRecorded);
        cardAnswerSettle(plan);
        if (plan.approvalState == CardApproval::Refund)
            plan.tell = CardAnswerPlan::Tell::Refusal;
        else if (f.requestState == CardRequest::ConfirmedNotApproved)
            // The screen said "not approved": the cashier may be taking another way of paying.
            plan.tell = CardAnswerPlan::Tell::ApprovedAfterNotApproved;
        else if (amount < asked)
            plan.tell = CardAnswerPlan::Tell::Partial;
    }
    plan.requestTo = CardRequest::Answered;
    plan.namesAnswer = true;
}

// The cashier's approval is not booked yet: the terminal's answer takes its place, and its row with it.
void cardAnswerReplacingMine(CardAnswerPlan& plan, const CardAnswerFacts& f, double amount, double asked,
                             double mineAmount)
{
    const int mineState = f.mineState.value_or(-1);
    const bool hadRow = mineState == CardApproval::Waiting && f.mineHasRow && f.saleOpen;
    if (f.approved) {
        if (f.readable && amount > asked)
            cardAnswerRefuse(plan, CardApproval::AboveRequest);
        else if (mineState == CardApproval::Refund)
            cardAnswerRefuse(plan, f.mineRefusal);
        else if (!f.saleOpen)
            cardAnswerRefuse(plan, CardApproval::NotRecorded);
        else if (!f.saleTakesMoneyIn)
            cardAnswerRefuse(plan, CardApproval::PaysOut);
        cardAnswerSettle(plan);
    }
    const bool keeps = f.approved && plan.approvalState == CardApproval::Waiting;
    plan.mineTo = CardApproval::Replaced;
    if (hadRow)
        plan.row = keeps ? CardAnswerPlan::Row::TakesTerminalAmount : CardAnswerPlan::Row::Removed;
    if (mineState == CardApproval::Waiting) {
        if (!f.approved)
            plan.tell = CardAnswerPlan::Tell::DeclinedApproved;
        else if (!keeps)
            plan.tell = CardAnswerPlan::Tell::RefusedApproved;
        else if (!cardAnswerSameCents(amount, mineAmount))
            plan.tell = CardAnswerPlan::Tell::ApprovedOther;
    }
    plan.requestTo = CardRequest::Answered;
    plan.namesAnswer = true;
}

// Its sale was finished with the cashier's answer (or it was settled by hand): the terminal's answer is
// kept beside it, and a difference is listed for the cashier.
void cardAnswerBesideBooked(CardAnswerPlan& plan, const CardAnswerFacts& f, double amount, double mineAmount)
{
    const bool agrees = f.approved && f.readable && cardAnswerSameCents(amount, mineAmount);
    plan.approvalState = agrees ? CardApproval::Matched : CardApproval::Disputed;
    plan.carriesReference = true;
    if (!agrees)
        plan.tell = CardAnswerPlan::Tell::DisagreesAfterSale;
    plan.requestTo = agrees ? CardRequest::Answered : CardRequest::Contested;
}

} // namespace

CardAnswerPlan CardAnswerPlan::decide(const CardAnswerFacts& f)
{
    CardAnswerPlan plan;
    const double amount = withRoundedDouble(f.amount);
    const double asked = withRoundedDouble(f.asked);
    if (f.approved && !f.readable)
        plan.refusal = CardApproval::UnreadableAmount;

    if (f.requestState == CardRequest::Sent || f.requestState == CardRequest::ConfirmedNotApproved) {
        cardAnswerToOpenRequest(plan, f, amount, asked);
        return plan;
    }
    if (f.requestState != CardRequest::ConfirmedApproved) {
        // One answer already stands (it cannot come twice): the terminal's is kept all the same, for a refund.
        if (f.approved) {
            cardAnswerRefuse(plan, CardApproval::NotRecorded);
            cardAnswerSettle(plan);
            plan.tell = Tell::Refusal;
        }
        return plan;
    }

    const int mineState = f.mineState.value_or(-1);
    const double mineAmount = f.mineState ? withRoundedDouble(f.mineAmount) : asked;
    if (mineState == CardApproval::Waiting || mineState == CardApproval::Refund) {
        cardAnswerReplacingMine(plan, f, amount, asked, mineAmount);
        return plan;
    }
    if (mineState == CardApproval::Booked || mineState == CardApproval::Settled) {
        cardAnswerBesideBooked(plan, f, amount, mineAmount);
        return plan;
    }
    // The cashier's approval is missing or in a state no sale was finished with: nothing says the sale took
    // it, so the request stays as it is and the terminal's approval is kept for a refund.
    if (f.approved) {
        cardAnswerRefuse(plan, CardApproval::NotRecorded);
        cardAnswerSettle(plan);
        plan.tell = Tell::Refusal;
    }
    return plan;
}
