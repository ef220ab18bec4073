#pragma once

#include "db/PersistentRecord.h"

#include <QDateTime>

// The e-invoicing trace of one document header (`dt`), keyed by the header's `map` and `pda`.
// `status`: 1 authenticated, 0 refused or unreadable, -1 request failed, -2 not sent, null never tried.
class MyDataDocumentTrace : public PersistentRecord {
    TAMEIO_RECORD(MyDataDocumentTrace)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(mydata_service, setMydata_service)
    TAMEIO_INT(status, setStatus)
    TAMEIO_TEXT(message, setMessage)
    TAMEIO_TEXT(signature, setSignature)
    TAMEIO_TEXT(uid, setUid)
    TAMEIO_TEXT(mark, setMark)
    TAMEIO_TEXT(send_data, setSend_data)
    TAMEIO_TEXT(get_data, setGet_data)
    TAMEIO_INT(canceled, setCanceled)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(upddate, setUpddate)

    // A new trace, not cancelled, marked for insertion.
    void applyDefaultValues() override;

    // The stored trace of a document; nullptr when there is none.
    static std::shared_ptr<MyDataDocumentTrace> initWithMapAndPda(std::optional<qint64> map, const QString& pda);

    bool hasBeenAuthenticated() const { return status() == 1; }

    // How many traces of the documents of a register opening are not authenticated (a trace never tried
    // is not counted); with both dates, only documents created between them. 0 without an opening.
    static int fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
        const QDateTime& fromDate, const QDateTime& toDate, std::optional<qint64> posTranMasterMap);
};

class MyDataDocumentTraceLog : public MyDataDocumentTrace {
    TAMEIO_RECORD(MyDataDocumentTraceLog)
};
