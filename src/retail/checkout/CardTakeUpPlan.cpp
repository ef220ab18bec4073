#include "retail/checkout/CardTakeUpPlan.h"

#include "core/NumberMethods.h"
#include "retail/checkout/CardApproval.h"

#include <QSet>

#include <algorithm>

namespace {

bool takeUpSameCents(double a, double b)
{
    return withRoundedDouble(a) == withRoundedDouble(b);
}

// The row a replaced approval had: the same line, way and amount (a row the terminal's amount changed is the
// terminal's approval's now).
bool takeUpIsRowOfReplaced(const CardTakeUpFacts::Row& row, const CardTakeUpFacts::Approval& gone)
{
    return gone.line && row.line == gone.line && row.payway == gone.payway && takeUpSameCents(row.value, gone.amount);
}

} // namespace

int CardTakeUpPlan::rowOfWaiting(const CardTakeUpFacts& facts, int approval)
{
    const CardTakeUpFacts::Approval& a = facts.waiting.at(approval);
    if (!a.line)
        return -1;
    // A gift card's mirror never stands for a card approval, whatever line it carries.
    for (int r = 0; r < facts.rows.size(); ++r) {
        const CardTakeUpFacts::Row& row = facts.rows.at(r);
        if (row.line == a.line && row.payway == a.payway && !row.fromGiftCard)
            return r;
    }
    return -1;
}

QList<int> CardTakeUpPlan::approvalRows(const CardTakeUpFacts& facts)
{
    QList<int> out;
    for (int a = 0; a < facts.waiting.size(); ++a) {
        const int r = rowOfWaiting(facts, a);
        if (r >= 0 && !out.contains(r))
            out.append(r);
    }
    for (const auto& gone : facts.replaced) {
        for (int r = 0; r < facts.rows.size(); ++r) {
            if (takeUpIsRowOfReplaced(facts.rows.at(r), gone) && !out.contains(r))
                out.append(r);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

CardTakeUpPlan CardTakeUpPlan::decide(const CardTakeUpFacts& f)
{
    CardTakeUpPlan plan;
    QSet<qint64> claimed;
    QList<int> unheld;
    // Rows an approval already stands for (the terminal's answer may have changed its amount).
    for (int a = 0; a < f.waiting.size(); ++a) {
        const int r = rowOfWaiting(f, a);
        if (r < 0) {
            unheld.append(a);
            continue;
        }
        claimed.insert(*f.waiting.at(a).line);
        if (!takeUpSameCents(f.rows.at(r).value, f.waiting.at(a).amount))
            plan.amounts.append({r, withRoundedDouble(f.waiting.at(a).amount)});
    }
    // Rows of a cashier's approval the terminal's decline (or refusal) withdrew, unless the terminal's own
    // approval holds that line now.
    for (const auto& gone : f.replaced) {
        if (!gone.line || claimed.contains(*gone.line))
            continue;
        for (int r = 0; r < f.rows.size(); ++r) {
            if (takeUpIsRowOfReplaced(f.rows.at(r), gone) && !plan.removed.contains(r))
                plan.removed.append(r);
        }
    }
    std::sort(plan.removed.begin(), plan.removed.end());

    const auto valueOf = [&](int r) {
        const auto changed = std::find_if(plan.amounts.cbegin(), plan.amounts.cend(), [r](const Amount& x) { return x.row == r; });
        return changed != plan.amounts.cend() ? changed->value : f.rows.at(r).value;
    };
    const auto remaining = [&] {
        double sum = 0;
        for (int r = 0; r < f.rows.size(); ++r) {
            if (!plan.removed.contains(r))
                sum = withRoundedDouble(sum + valueOf(r));
        }
        for (const auto& added : plan.appended)
            sum = withRoundedDouble(sum + added.amount);
        return withRoundedDouble(f.total - sum - f.pending);
    };
    const auto nextLine = [&] {
        qint64 line = 0;
        for (int r = 0; r < f.rows.size(); ++r) {
            if (!plan.removed.contains(r))
                line = std::max(line, f.rows.at(r).line.value_or(0));
        }
        for (const auto& added : plan.appended)
            line = std::max(line, added.line);
        return line + 1;
    };
    for (const int a : unheld) {
        const double amount = withRoundedDouble(f.waiting.at(a).amount);
        if (!f.waiting.at(a).wayKnown) {
            plan.refused.append({a, CardApproval::UnknownWay});
            continue;
        }
        // A row of it would be money paid out: the approval is kept for a refund instead.
        if (!f.takesMoneyIn) {
            plan.refused.append({a, CardApproval::PaysOut});
            continue;
        }
        // After Done, or with nothing left to pay, a row would push the sale over its total and nobody could
        // clear it; more than remains would be cut and handed out as change.
        const double left = remaining();
        if (f.handedOver || left <= 0 || amount > left) {
            plan.refused.append({a, CardApproval::NotRecorded});
            continue;
        }
        plan.appended.append({a, nextLine(), amount});
    }
    return plan;
}
