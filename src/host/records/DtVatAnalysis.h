#pragma once

#include "db/PersistentRecord.h"

// One VAT rate of a document: the sums of its lines' net and VAT at that rate.
class DtVatAnalysis : public PersistentRecord {
    TAMEIO_RECORD(DtVatAnalysis)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_NUMBER(vat_perc, setVat_perc)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_NUMBER(netvalue, setNetvalue)
    TAMEIO_NUMBER(vatvalue, setVatvalue)
    TAMEIO_NUMBER(totalvalue, setTotalvalue)

    // The rows of a finished document, highest rate first.
    static QList<std::shared_ptr<DtVatAnalysis>> fetchForMapAndPda(qint64 map, const QString& pda,
                                                                   Error* error = nullptr);
};
