#pragma once

#include "db/PersistentRecord.h"

class PaywayDoctype;

// A payment way. `type`: 1 cash, 2 card, 3 gift card, other values other.
class Payway : public PersistentRecord {
    TAMEIO_RECORD(Payway)
public:
    enum Type { Cash = 1, Card = 2, GiftCard = 3 };

    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(type, setType)
    TAMEIO_TEXT(mydata_code, setMydata_code)
    TAMEIO_TEXT(mydata_descr, setMydata_descr)
    TAMEIO_INT(active, setActive)

    // The cached payment way of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<Payway> cachedPaywayForCode(const QString& code);
    // The active payment ways of a type, by code.
    static QList<std::shared_ptr<Payway>> fetchPaywaysForType(qint64 type);
    // The active payment ways a payment document type allows, in the order it lists them, of one kind:
    // "cash" (type 1), "credit" (type 2), "other" (any other type); an empty kind gives every kind.
    // A type that lists none allows its default payment way alone.
    static QList<std::shared_ptr<Payway>> fetchPaywaysForDoctypeCodeAndSalesPaywayObjectCode(const QString& doctypeCode,
                                                                                             const QString& kind);
    static QList<std::shared_ptr<Payway>> fetchPaywaysForDoctypeAndSalesPaywayObjectCode(
        const std::shared_ptr<PaywayDoctype>& doctype, const QString& kind);
    // The payment way's text in the screen's language (payway_lang_descr), else its own text, else its code.
    static QString getDescrForPayway(const std::shared_ptr<Payway>& payway);
    // The theme image of a payment-way type.
    static QString getImageNameForPaywayType(std::optional<qint64> type);
};
