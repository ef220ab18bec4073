#pragma once

#include "db/PersistentRecord.h"

// The totals of a document (`valueAnalysis`): stored with a finished document, kept in memory for one
// being entered. netvalue + vatvalue = totalvalue, the amount to pay.
class DtValuesAnalysis : public PersistentRecord {
    TAMEIO_RECORD(DtValuesAnalysis)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_NUMBER(total_qty, setTotal_qty)
    TAMEIO_NUMBER(initial_value, setInitial_value)
    TAMEIO_NUMBER(product_disc_value, setProduct_disc_value)
    TAMEIO_NUMBER(line_value, setLine_value)
    TAMEIO_NUMBER(disc_perc, setDisc_perc)
    TAMEIO_NUMBER(disc_value, setDisc_value)
    TAMEIO_NUMBER(disc_voucher, setDisc_voucher)
    TAMEIO_NUMBER(disc_loyal, setDisc_loyal)
    TAMEIO_NUMBER(total_disc_value, setTotal_disc_value)
    TAMEIO_NUMBER(netvalue, setNetvalue)
    TAMEIO_NUMBER(vatvalue, setVatvalue)
    TAMEIO_NUMBER(totalvalue, setTotalvalue)

    static std::shared_ptr<DtValuesAnalysis> loadWithMapAndPda(qint64 map, const QString& pda, Error* error = nullptr);
};
