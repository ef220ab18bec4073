#pragma once

#include "db/PersistentRecord.h"

#include <QList>

#include <memory>
#include <optional>

class ReceiptTranDoc;

// An expected line of a receipt: what a source document (`doc_map`, `doc_pda`) or a typed quantity says
// should arrive in a box. `line` numbers the receipt's expected lines from 1.
class ReceiptTranDetail : public PersistentRecord {
    TAMEIO_RECORD(ReceiptTranDetail)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_INT(doc_map, setDoc_map)
    TAMEIO_TEXT(doc_pda, setDoc_pda)
    TAMEIO_TEXT(box_number, setBox_number)
    TAMEIO_TEXT(item, setItem)
    TAMEIO_INT(qty, setQty)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // The expected lines of a receipt by line, item, box and document; empty without a key (no query).
    static QList<std::shared_ptr<ReceiptTranDetail>> fetchWithMapAndPda(std::optional<qint64> map, const QString& pda,
                                                                        Error* error = nullptr);
    // The lines that came from one source document; empty (no query) for a document without both keys.
    static QList<std::shared_ptr<ReceiptTranDetail>> fetchReceiptTranDetailForReceiptTranDoc(
        const std::shared_ptr<ReceiptTranDoc>& doc);
};

class ReceiptTranDetailLog : public ReceiptTranDetail {
    TAMEIO_RECORD(ReceiptTranDetailLog)
};

// A scanned or counted line of a receipt; numbered apart from the expected lines.
class ReceiptTranDetail2 : public PersistentRecord {
    TAMEIO_RECORD(ReceiptTranDetail2)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(box_number, setBox_number)
    TAMEIO_TEXT(item, setItem)
    TAMEIO_INT(qty, setQty)
    TAMEIO_DATE(dbupddate, setDbupddate)

    static QList<std::shared_ptr<ReceiptTranDetail2>> fetchWithMapAndPda(std::optional<qint64> map,
                                                                         const QString& pda, Error* error = nullptr);
};

class ReceiptTranDetail2Log : public ReceiptTranDetail2 {
    TAMEIO_RECORD(ReceiptTranDetail2Log)
};
