/*
 * Finds VAT categories by number through the cached lookup; without a number it returns nullptr
 * straight away.
 */
#include "records/VatCategory.h"

TAMEIO_DEFINE_RECORD(VatCategory, {.table = "vat_category", .primaryKey = {"code"}, .notNull = {"code", "vat_perc"}})

std::shared_ptr<VatCategory> VatCategory::cachedVatCategory(std::optional<qint64> code)
{
    if (!code)
        return nullptr;
    return cachedModelForPrimaryKeyValue({*code});
}
