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

QList<std::shared_ptr<DiscLimitPolicyData>> DiscLimitPolicyData::fetchAllPolicyData(Error* error)
{
    QList<std::shared_ptr<DiscLimitPolicyData>> out;
    const auto all =
        RecordQuery::initWithModel<DiscLimitPolicyData>().orderBy(QStringLiteral("id")).queryAs<DiscLimitPolicyData>(error);
    for (const auto& p : all) {
        if (DiscLimit::cachedDiscLimitForCode(p->disc_limit()))
            out.append(p);
    }
    return out;
}
