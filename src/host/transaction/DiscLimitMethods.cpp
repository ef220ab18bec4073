/*
 * Finds the policy each document line falls under, follows it to its limit and compares the line's
 * discount with that limit's percentage. The questions on lines go through the document's own
 * reading of policies and limits, so they agree with each other within one change. A failed
 * reading looks like an empty one, which would mean no caps, so limitsUnread has to be asked
 * wherever the difference matters. For a change made while the limits are unread, lineDiscounts is
 * taken before it and handed to acceptDiscountsSince after it.
 */
#include "transaction/DiscLimitMethods.h"

#include "core/GlobalFormatters.h"
#include "records/DiscLimit.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "transaction/TransactionConstants.h"
#include "transaction/TransactionsObject.h"

#include <QSet>

#include <algorithm>

#include <cmath>

namespace {

// Percentages are compared in hundredths, so that 10 % typed as 10.00 is never "above" 10.
qint64 hundredths(double perc)
{
    // Rounds to the nearest hundredth: 10.004 becomes 1000 and equals a limit of 10, while 10.006
    // becomes 1001 and is above it.
    return std::llround(perc * 100.0);
}

// The policies and limits as the document read them for its last change: asked once per line by a change, a
// validation and the drawing of the lines. Nothing when that read failed (`limitsUnread` says so).
const DiscLimitsInForce& documentLimits(const TransactionsObject* tran)
{
    // Static, so that the reference returned for no document, or one without a header, outlives
    // the call.
    static const DiscLimitsInForce none;
    return tran && tran->dt() ? tran->discLimitsInForce().valueOrEmpty() : none;
}

const QList<std::shared_ptr<DiscLimitPolicyData>>& documentPolicies(const TransactionsObject* tran)
{
    return documentLimits(tran).policies;
}

} // namespace

bool DiscLimitMethods::isDiscLimitModuleActive()
{
    // Shown only: the control stays hidden while unread, and the validation blocks a discount meanwhile.
    return !DiscLimitsInForce::fetch().valueOrEmpty().policies.isEmpty();
}

QList<std::shared_ptr<DiscLimitPolicyData>> DiscLimitMethods::getDiscLimitPolicyDataArray() const
{
    // A screen asking whether limits are in use reads them as they are now.
    if (!m_tran || !m_tran->dt())
        return {};
    return DiscLimitsInForce::fetch().valueOrEmpty().policies;
}

QList<std::shared_ptr<DiscLimit>> DiscLimitMethods::getDiscLimitArray() const
{
    // Several policies may name the same limit. Collecting the codes first and then walking the
    // limits gives each fetched limit at most once, in the order of the fetch.
    QSet<QString> used;
    for (const auto& p : getDiscLimitPolicyDataArray())
        used.insert(p->disc_limit());
    QList<std::shared_ptr<DiscLimit>> out;
    for (const auto& limit : DiscLimit::fetchAllDiscLimits()) {
        if (used.contains(limit->code()))
            out.append(limit);
    }
    return out;
}

bool DiscLimitMethods::limitsUnread(Error* error) const
{
    if (!m_tran || !m_tran->dt())
        return false;
    const auto& read = m_tran->discLimitsInForce();
    if (!read.failed())
        return false;
    setError(error, read.failureAs(QStringLiteral("alertMessageDiscLimitsUnread"), DISC_LIMIT_ERROR));
    return true;
}

// The keys are the addresses of the line objects, so a snapshot can only be compared with the same
// objects, not with copies of the lines. The pointers are not owned.
QHash<const Pt*, qint64> DiscLimitMethods::lineDiscounts() const
{
    QHash<const Pt*, qint64> out;
    if (m_tran) {
        for (const auto& pt : m_tran->ptModelsArray())
            out.insert(pt.get(), hundredths(discPercentOfPt(pt)));
    }
    return out;
}

bool DiscLimitMethods::acceptDiscountsSince(const std::optional<QHash<const Pt*, qint64>>& before, Error* error) const
{
    if (!before || !m_tran)
        return true;
    for (const auto& pt : m_tran->ptModelsArray()) {
        // A line absent from the snapshot counts as 0, so a new line with a discount is a raise.
        // From 500 to 800 is a raise, from 500 to 300 is not. The first raise settles the answer,
        // because limitsUnread concerns the whole document.
        if (hundredths(discPercentOfPt(pt)) > before->value(pt.get(), 0))
            return !limitsUnread(error);
    }
    return true;
}

QList<qint64> DiscLimitMethods::getActiveDiscLimitPolicyDataIds(const std::shared_ptr<Pt>& pt) const
{
    // Two lists keep item policies ahead of type policies whatever order they were read in. With
    // policy 7 for the line's item type and policy 9 for its item, the answer is 9, 7.
    // getSelectedDiscLimitPolicyDataId relies on this order.
    QList<qint64> byItem, byType;
    const auto policies = documentPolicies(m_tran);
    if (!pt || policies.isEmpty() || pt->item().isEmpty())
        return {};
    const auto item = pt->itemModel();
    const QString itemtype = item ? item->itemtype() : QString();
    for (const auto& p : policies) {
        if (!p->id())
            continue;
        // A policy that names an item never counts by type: one for another item is left out even
        // when its item type matches the line's.
        if (!p->item().isEmpty() && p->item() == pt->item())
            byItem.append(*p->id());
        else if (p->item().isEmpty() && !itemtype.isEmpty() && p->itemtype() == itemtype)
            byType.append(*p->id());
    }
    return byItem + byType;
}

std::shared_ptr<DiscLimitPolicyData> DiscLimitMethods::policyForId(qint64 id) const
{
    for (const auto& p : documentPolicies(m_tran)) {
        if (p->id() == id)
            return p;
    }
    return nullptr;
}

std::optional<qint64> DiscLimitMethods::getSelectedDiscLimitPolicyDataId(const std::shared_ptr<Pt>& pt) const
{
    // Without policies no line is under a limit (the usual case: nothing to look up per line).
    if (!pt || documentPolicies(m_tran).isEmpty())
        return std::nullopt;
    const QList<qint64> active = getActiveDiscLimitPolicyDataIds(pt);
    // The stored policy holds only while it covers the line. Once the line's item changes to one
    // outside it, the choice falls to the header's limit.
    if (pt->disc_limit_policy_data_id() && active.contains(*pt->disc_limit_policy_data_id()))
        return pt->disc_limit_policy_data_id();
    const QString headerLimit = m_tran && m_tran->dt() ? m_tran->dt()->disc_limit() : QString();
    if (headerLimit.isEmpty())
        return std::nullopt;
    // The first match wins, so under the same header limit a policy for the item is chosen before
    // one for the item type.
    for (qint64 id : active) {
        const auto p = policyForId(id);
        if (p && p->disc_limit() == headerLimit)
            return id;
    }
    return std::nullopt;
}

bool DiscLimitMethods::checkAndApplyDiscLimitForPt(const std::shared_ptr<Pt>& pt) const
{
    // Unread, no policy would cover the line: it keeps the one it was put under.
    if (!pt || limitsUnread())
        return false;
    const std::optional<qint64> selected = getSelectedDiscLimitPolicyDataId(pt);
    // Two empty values compare equal, so a line that had no policy and still gets none is reported
    // as unchanged.
    if (selected == pt->disc_limit_policy_data_id())
        return false;
    pt->setDisc_limit_policy_data_id(selected);
    return true;
}

bool DiscLimitMethods::checkAndApplyDiscLimitForPtWithError(const QString& policyDataId,
                                                            const std::shared_ptr<Pt>& pt, Error* error) const
{
    if (!pt)
        return false;
    bool ok = false;
    const qint64 id = policyDataId.trimmed().toLongLong(&ok);
    // Text that is not a number is refused like an unknown id. So is any id while the limits are
    // unread, because no policy covers the line then.
    if (!ok || !getActiveDiscLimitPolicyDataIds(pt).contains(id)) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageDiscLimitPolicyNotForLine")));
        return false;
    }
    pt->setDisc_limit_policy_data_id(id);
    return true;
}

std::shared_ptr<DiscLimit> DiscLimitMethods::discLimitForPolicyDataId(qint64 id) const
{
    const auto p = policyForId(id);
    return p ? documentLimits(m_tran).limits.value(p->disc_limit()) : nullptr;
}

void DiscLimitMethods::headerDiscLimitDidChangeFrom(const QString& oldLimit) const
{
    if (!m_tran || oldLimit.isEmpty())
        return;
    // Without this release the new header limit could not reach these lines:
    // getSelectedDiscLimitPolicyDataId prefers a stored policy as long as it covers the line.
    // Lines whose policy names another limit, or is no longer known, are left alone.
    for (const auto& pt : m_tran->ptModelsArray()) {
        if (!pt->disc_limit_policy_data_id())
            continue;
        const auto p = policyForId(*pt->disc_limit_policy_data_id());
        if (p && p->disc_limit() == oldLimit)
            pt->setDisc_limit_policy_data_id(std::nullopt);
    }
}

std::shared_ptr<DiscLimit> DiscLimitMethods::discLimitForPt(const std::shared_ptr<Pt>& pt) const
{
    const std::optional<qint64> id = getSelectedDiscLimitPolicyDataId(pt);
    if (!id)
        return nullptr;
    return discLimitForPolicyDataId(*id);
}

double DiscLimitMethods::discPercentOfPt(const std::shared_ptr<Pt>& pt)
{
    if (!pt)
        return 0;
    // The discount amount takes precedence over the typed percentage: 2 pieces at 50 with a
    // `disc_value` of 15 give 15 / 100, so 15 %. A line worth 0 cannot be divided by and falls
    // back to `disc_perc`. Absolute values make negative quantities or discounts compare like
    // positive ones.
    const double initial = std::abs(pt->qty().value_or(0) * pt->price().value_or(0));
    if (pt->disc_value() && initial > 0)
        return std::abs(*pt->disc_value()) / initial * 100.0;
    return std::abs(pt->disc_perc().value_or(0));
}

bool DiscLimitMethods::isPtOverDiscLimit(const std::shared_ptr<Pt>& pt) const
{
    const auto limit = discLimitForPt(pt);
    // A limit without a percentage caps nothing. A discount equal to the limit is still within it.
    if (!limit || !limit->pcnt())
        return false;
    return hundredths(discPercentOfPt(pt)) > hundredths(*limit->pcnt());
}

// Also false while the limits are unread, since no line has a limit then; validateDiscLimit
// reports that case.
bool DiscLimitMethods::isTransactionOverDiscLimit() const
{
    if (!m_tran)
        return false;
    for (const auto& pt : m_tran->ptModelsArray()) {
        if (isPtOverDiscLimit(pt))
            return true;
    }
    return false;
}

QList<Error> DiscLimitMethods::validateDiscLimit() const
{
    QList<Error> out;
    // Unread limits cap nothing: a document with a discount is not completed until they are read.
    Error unread;
    if (limitsUnread(&unread)) {
        // One error stands for the whole document here, as no single line can be said to exceed a
        // limit that is unknown.
        const auto discounts = lineDiscounts();
        if (std::any_of(discounts.cbegin(), discounts.cend(), [](qint64 perc) { return perc > 0; }))
            out.append(unread);
        return out;
    }
    if (!m_tran || documentPolicies(m_tran).isEmpty())
        return out;
    const auto percent = GlobalFormatters::percentFormatter();
    for (const auto& pt : m_tran->ptModelsArray()) {
        if (!isPtOverDiscLimit(pt))
            continue;
        // isPtOverDiscLimit was true for this line, so both the limit and its percentage exist and
        // can be dereferenced below. The formatter is given a fraction: a limit of 12.5 is passed
        // as 0.125.
        const auto limit = discLimitForPt(pt);
        Error e = Error::errorWithTranslationKey(QStringLiteral("alertMessageDiscLimitExceeded"), 0, DISC_LIMIT_ERROR);
        e.withArguments({QString::number(pt->line().value_or(0)), pt->itemDescr(),
                         percent.stringFromNumber(*limit->pcnt() / 100.0)});
        // A line without a number still yields its error, with 0 in the text and no line attached.
        if (pt->line())
            e.applyCustomInfoObject(*pt->line(), TRANSACTION_PT_LINE);
        out.append(e);
    }
    return out;
}
