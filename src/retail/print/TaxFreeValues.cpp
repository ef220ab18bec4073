/*
 * Finds the tax-free band for a VAT rate and an amount with one database query.
 */
#include "retail/print/TaxFreeValues.h"

#include "db/RecordQuery.h"

TAMEIO_DEFINE_RECORD(TaxFreeValues, {.table = "tax_free_values",
                                     .primaryKey = {"vat_pcnt", "from_value"},
                                     .notNull = {"vat_pcnt", "from_value"}})

std::shared_ptr<TaxFreeValues> TaxFreeValues::fetchTaxFreeValuesForVatPcnt(std::optional<double> vatPcnt,
                                                                           std::optional<double> value)
{
    if (!vatPcnt || !value || *vatPcnt == 0 || *value == 0)
        return nullptr;
    // A band from 50 to 100 holds both 50 and 100. An amount that falls between two bands, such as
    // 100.004 before one starting at 100.01, finds none, so amounts should come rounded to cents.
    return std::static_pointer_cast<TaxFreeValues>(RecordQuery::initWithModel<TaxFreeValues>()
                                                       .where("vat_pcnt", "=", *vatPcnt)
                                                       .where("from_value", "<=", *value)
                                                       .where("to_value", ">=", *value)
                                                       .limit(1)
                                                       .first());
}
