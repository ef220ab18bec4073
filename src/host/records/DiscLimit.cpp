/*
 * Reads discount limits and the policies that refer to them, and joins the two in memory into one
 * snapshot. The policies are read first, then the limits, and a failed read of either gives a
 * failure carrying its error instead of a partial snapshot.
 */
#include "records/DiscLimit.h"

#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(DiscLimit, {.table = "disc_limit", .primaryKey = {"code"}, .notNull = {"code"}})
TAMEIO_DEFINE_RECORD(DiscLimitPolicyData,
                     {.table = "disc_limit_policy_data", .primaryKey = {"id"}, .notNull = {"id", "disc_limit"}})

std::shared_ptr<DiscLimit> DiscLimit::cachedDiscLimitForCode(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({code});
}

QList<std::shared_ptr<DiscLimit>> DiscLimit::fetchAllDiscLimits(Error* error)
{
    return RecordQuery::initWithModel<DiscLimit>().orderBy(QStringLiteral("pcnt, code")).queryAs<DiscLimit>(error);
}

Fetched<DiscLimitsInForce> DiscLimitsInForce::fetch()
{
    const auto policies =
        RecordQuery::initWithModel<DiscLimitPolicyData>().orderBy(QStringLiteral("id")).fetchAs<DiscLimitPolicyData>();
    if (policies.failed())
        return Fetched<DiscLimitsInForce>::failure(policies.error());
    DiscLimitsInForce out;
    // Without policies no limit can apply, so the second query is skipped and the empty snapshot
    // counts as found, not as a failure.
    if (policies.value().isEmpty())
        return Fetched<DiscLimitsInForce>::found(out);
    const auto limits = RecordQuery::initWithModel<DiscLimit>().orderBy(QStringLiteral("code")).fetchAs<DiscLimit>();
    if (limits.failed())
        return Fetched<DiscLimitsInForce>::failure(limits.error());
    for (const auto& limit : limits.value())
        out.limits.insert(limit->code(), limit);
    // Keeps the id order. With policies for limits A and B but only A stored, B's are dropped, so
    // every kept policy finds its limit.
    for (const auto& p : policies.value()) {
        if (out.limits.contains(p->disc_limit()))
            out.policies.append(p);
    }
    return Fetched<DiscLimitsInForce>::found(out);
}
