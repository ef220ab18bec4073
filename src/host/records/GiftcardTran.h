#pragma once

#include "core/Error.h"
#include "db/PersistentRecord.h"

// A gift-card row of a document, keyed like its lines: a card issued (sold), returned (paid back) or
// redeemed (used as payment). `GiftcardTran` rows belong to finished documents, `GiftcardTranTemp` to
// documents still being entered or parked.
class Service;

class GiftcardTran : public PersistentRecord {
    TAMEIO_RECORD(GiftcardTran)
public:
    enum Type { Issue = 1, Return = 2, Redeem = 3 };

    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_TEXT(code1, setCode1)
    TAMEIO_INT(type, setType)
    TAMEIO_TEXT(service, setService)
    TAMEIO_NUMBER(value, setValue)
    TAMEIO_TEXT(payway_redeem, setPayway_redeem)
    TAMEIO_INT(ct_line, setCt_line)
    TAMEIO_INT(canceled, setCanceled)

    // Translation key of the row's kind.
    QString getTypeTranslationKey() const;
    // The row's kind as printed, in the user's language.
    QString getTypeDescr() const;
    // The synchronised record of the row's service; nullptr without a service or for an unknown code.
    std::shared_ptr<Service> serviceModel() const;
    // The row's service as printed: its record's description, else its code (empty without a service).
    QString getServiceDescr() const;
    // A new row of the given class (finished or temporary) with the same values, not yet stored.
    std::shared_ptr<GiftcardTran> copyAs(const RecordClass& cls) const;

    // Card numbers are 4 to 30 digits, typed or scanned.
    static bool isValidCardNumber(const QString& code);
    // What a card holds: issued - redeemed - returned over the finished, uncancelled rows, never below
    // 0. In cents. One indexed query.
    static qint64 balanceCentsForCode(const QString& code1, Error* error = nullptr);
    // Whether the card was ever issued (a finished, uncancelled issue row).
    static bool isIssuedCode(const QString& code1, Error* error = nullptr);
};

class GiftcardTranTemp : public GiftcardTran {
    TAMEIO_RECORD(GiftcardTranTemp)
};
