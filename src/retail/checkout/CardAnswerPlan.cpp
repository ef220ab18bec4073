#include "retail/checkout/CardAnswerPlan.h"

#include "core/NumberMethods.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"

namespace {

bool cardAnswerSameCents(double a, double b)
{
    return withRoundedDouble(a) == withRoundedDouble(b);
}

} // namespace

CardAnswerPlan CardAnswerPlan::decide(const CardAnswerFacts& f)
{
    CardAnswerPlan plan;
    const double amount = withRoundedDouble(f.amount);
    const double asked = withRoundedDouble(f.asked);
    if (f.approved && !f.readable)
        plan.refusal = CardApproval::UnreadableAmount;
    // Kept for a refund for `why`, unless a reason stands already.
    const auto refuse = [&](const QString& why) {
        if (plan.refusal.isEmpty())
            plan.refusal = why;
    };
    const auto settle = [&] {
        if (!plan.refusal.isEmpty())
            plan.approvalState = CardApproval::Refund;
    };

    if (f.requestState == CardRequest::Sent || f.requestState == CardRequest::ConfirmedNotApproved) {
        if (f.approved) {
            // More than was asked is no payment of this sale: the surplus would be handed out as change.
            if (f.readable && amount > asked)
                refuse(CardApproval::AboveRequest);
            else if (!f.saleOpen)
                refuse(CardApproval::NotRecorded);
            else if (!f.saleTakesMoneyIn)
                refuse(CardApproval::PaysOut);
            settle();
            if (plan.approvalState == CardApproval::Refund)
                plan.tell = Tell::Refusal;
            else if (f.requestState == CardRequest::ConfirmedNotApproved)
                // The screen said "not approved": the cashier may be taking another way of paying.
                plan.tell = Tell::ApprovedAfterNotApproved;
            else if (amount < asked)
                plan.tell = Tell::Partial;
        }
        plan.requestTo = CardRequest::Answered;
        plan.namesAnswer = true;
        return plan;
    }
    if (f.requestState != CardRequest::ConfirmedApproved) {
        // One answer already stands (it cannot come twice): the terminal's is kept all the same, for a refund.
        if (f.approved) {
            refuse(CardApproval::NotRecorded);
            settle();
            plan.tell = Tell::Refusal;
        }
        return plan;
    }

    const int mineState = f.mineState.value_or(-1);
    const double mineAmount = f.mineState ? withRoundedDouble(f.mineAmount) : asked;
    if (mineState == CardApproval::Waiting || mineState == CardApproval::Refund) {
        // Not booked yet: the terminal's answer takes its place, and its row with it.
        const bool hadRow = mineState == CardApproval::Waiting && f.mineHasRow && f.saleOpen;
        if (f.approved) {
            if (f.readable && amount > asked)
                refuse(CardApproval::AboveRequest);
            else if (mineState == CardApproval::Refund)
                refuse(f.mineRefusal);
            else if (!f.saleOpen)
                refuse(CardApproval::NotRecorded);
            else if (!f.saleTakesMoneyIn)
                refuse(CardApproval::PaysOut);
            settle();
        }
        const bool keeps = f.approved && plan.approvalState == CardApproval::Waiting;
        plan.mineTo = CardApproval::Replaced;
        if (hadRow)
            plan.row = keeps ? Row::TakesTerminalAmount : Row::Removed;
        if (mineState == CardApproval::Waiting) {
            if (!f.approved)
                plan.tell = Tell::DeclinedApproved;
            else if (!keeps)
                plan.tell = Tell::RefusedApproved;
            else if (!cardAnswerSameCents(amount, mineAmount))
                plan.tell = Tell::ApprovedOther;
        }
        plan.requestTo = CardRequest::Answered;
        plan.namesAnswer = true;
        return plan;
    }

    // Its sale was finished with the cashier's answer (or it was settled by hand): the terminal's answer is
    // kept beside it, and a difference is listed for the cashier.
    const bool agrees = f.approved && f.readable && cardAnswerSameCents(amount, mineAmount);
    plan.approvalState = agrees ? CardApproval::Matched : CardApproval::Disputed;
    plan.carriesReference = true;
    if (!agrees)
        plan.tell = Tell::DisagreesAfterSale;
    plan.requestTo = agrees ? CardRequest::Answered : CardRequest::Contested;
    return plan;
}
