/*
 * Holds three assignable hooks as function-local statics, handed out by reference so that a caller
 * can install them, and turns the answers of two into a line's mark. An unset hook or a null line
 * reads as no policy.
 */
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"

#include "records/Pt.h"

std::function<std::optional<qint64>(const std::shared_ptr<Pt>&)>& SalesLineDiscLimit::selectedPolicyDataId()
{
    static std::function<std::optional<qint64>(const std::shared_ptr<Pt>&)> hook;
    return hook;
}

std::function<QString(const std::shared_ptr<Pt>&)>& SalesLineDiscLimit::activePolicyDataIds()
{
    static std::function<QString(const std::shared_ptr<Pt>&)> hook;
    return hook;
}

std::function<void(XLNViewController*, const std::shared_ptr<Pt>&)>& SalesLineDiscLimit::presentForEditor()
{
    static std::function<void(XLNViewController*, const std::shared_ptr<Pt>&)> hook;
    return hook;
}

std::optional<qint64> SalesLineDiscLimit::selectedFor(const std::shared_ptr<Pt>& pt)
{
    return pt && selectedPolicyDataId() ? selectedPolicyDataId()(pt) : std::nullopt;
}

QString SalesLineDiscLimit::activeFor(const std::shared_ptr<Pt>& pt)
{
    return pt && activePolicyDataIds() ? activePolicyDataIds()(pt) : QString();
}

SalesLineDiscLimit::MarkState SalesLineDiscLimit::markStateForPt(const std::shared_ptr<Pt>& pt)
{
    if (!pt)
        return Hidden;
    // A policy stored on the line outranks the active ones: stored 7 with selected 7 gives
    // Selected, stored 7 with selected 9 or none gives Other.
    if (const auto id = pt->disc_limit_policy_data_id()) {
        const auto selected = selectedFor(pt);
        return selected && *selected == *id ? Selected : Other;
    }
    return activeFor(pt).isEmpty() ? Hidden : Active;
}
