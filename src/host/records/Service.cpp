/*
 * Finds services by code through the cached primary-key lookup, which an empty code never reaches.
 */
#include "records/Service.h"

TAMEIO_DEFINE_RECORD(Service, {.table = "service", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Service> Service::cachedService(const QString& code)
{
    if (code.isEmpty())
        return nullptr;
    return cachedModelForPrimaryKeyValue({code});
}
