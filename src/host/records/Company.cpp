#include "records/Company.h"

TAMEIO_DEFINE_RECORD(Company, {.table = "company", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Company> Company::cachedCompanyForCode(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}
