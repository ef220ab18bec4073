#pragma once

#include "db/PersistentRecord.h"

// A band of amounts of one VAT rate and the VAT returned to tax-free buyers for it.
class TaxFreeValues : public PersistentRecord {
    TAMEIO_RECORD(TaxFreeValues)
public:
    TAMEIO_NUMBER(vat_pcnt, setVat_pcnt)
    TAMEIO_NUMBER(from_value, setFrom_value)
    TAMEIO_NUMBER(to_value, setTo_value)
    TAMEIO_NUMBER(return_vat_value, setReturn_vat_value)
    TAMEIO_NUMBER(return_percent_value, setReturn_percent_value)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // The band of the rate holding the amount (bounds included); nullptr for a null or zero rate or amount.
    static std::shared_ptr<TaxFreeValues> fetchTaxFreeValuesForVatPcnt(std::optional<double> vatPcnt,
                                                                       std::optional<double> value);
};
