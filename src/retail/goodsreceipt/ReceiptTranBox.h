#pragma once

#include "db/PersistentRecord.h"

#include <QList>

#include <memory>
#include <optional>

// A box of a receipt. The engine also makes boxes in memory for its pseudo box numbers: those have no
// `map` and are never written.
class ReceiptTranBox : public PersistentRecord {
    TAMEIO_RECORD(ReceiptTranBox)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(box_number, setBox_number)
    TAMEIO_TEXT(box_notes, setBox_notes)
    TAMEIO_TEXT(box_notes_receipt, setBox_notes_receipt)
    TAMEIO_TEXT(upduser, setUpduser)
    TAMEIO_DATE(upddate, setUpddate)
    TAMEIO_INT(completed, setCompleted)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // The boxes of a receipt in text order of their numbers; empty (no query) without a key.
    static QList<std::shared_ptr<ReceiptTranBox>> fetchWithMapAndPda(std::optional<qint64> map, const QString& pda,
                                                                     Error* error = nullptr);
};

class ReceiptTranBoxLog : public ReceiptTranBox {
    TAMEIO_RECORD(ReceiptTranBoxLog)
};
