/*
 * Looks up discount policies by code through the record cache, answering an empty code with
 * nullptr.
 */
#include "records/DiscPolicy.h"

TAMEIO_DEFINE_RECORD(DiscPolicy, {.table = "disc_policy", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<DiscPolicy> DiscPolicy::cachedDiscPolicy(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({code});
}
