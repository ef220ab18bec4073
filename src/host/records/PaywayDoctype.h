#pragma once

#include "db/PersistentRecord.h"

// A payment document type: the sign of its rows, its default and allowed payment ways and, for a
// transfer, the type of the row that enters the receiving register.
class PaywayDoctype : public PersistentRecord {
    TAMEIO_RECORD(PaywayDoctype)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(sign, setSign)
    TAMEIO_TEXT(payway, setPayway)
    TAMEIO_TEXT(payways_allowed, setPayways_allowed)
    TAMEIO_TEXT(to_code, setTo_code)
    TAMEIO_INT(view_list_pos, setView_list_pos)
    TAMEIO_INT(active, setActive)

    // The allowed payment-way codes, in their listed order.
    QStringList paywaysAllowedArray() const;

    // The type's text in the screen's language (payway_doctype_lang_descr), else its own text, else its code.
    static QString getDescrForPaywayDoctype(const std::shared_ptr<PaywayDoctype>& doctype);
    // The cached type of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<PaywayDoctype> cachedPaywayDoctypeForCode(const QString& code);
    // The types of the given codes that exist, in the order of the codes.
    static QList<std::shared_ptr<PaywayDoctype>> fetchPaywayDoctypeForCodes(const QStringList& codes);
};
