#pragma once

#include "db/PersistentRecord.h"

#include <QList>

#include <memory>
#include <optional>

// A back-office document a receipt was made from. `doctype` is read with the fetch only: the document
// code, "-" and its description in the user's language.
class ReceiptTranDoc : public PersistentRecord {
    TAMEIO_RECORD(ReceiptTranDoc)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_INT(doc_map, setDoc_map)
    TAMEIO_TEXT(doc_pda, setDoc_pda)
    TAMEIO_DATE(doc_insdate, setDoc_insdate)
    TAMEIO_INT(doc_seq_nr, setDoc_seq_nr)
    TAMEIO_TEXT(doc_tradecode, setDoc_tradecode)
    TAMEIO_TEXT(doc_customer, setDoc_customer)
    TAMEIO_TEXT(doc_notes, setDoc_notes)
    TAMEIO_INT(synchronized, setSynchronized)
    TAMEIO_DATE(dbupddate, setDbupddate)
    QString doctype() const { return textValue(QStringLiteral("doctype")); }

    void applyDefaultValues() override;

    // The source documents of a receipt whose code is a known document, in line order; empty without a key.
    static QList<std::shared_ptr<ReceiptTranDoc>> fetchWithMapAndPda(std::optional<qint64> map, const QString& pda,
                                                                     Error* error = nullptr);
};

class ReceiptTranDocLog : public ReceiptTranDoc {
    TAMEIO_RECORD(ReceiptTranDocLog)
};
