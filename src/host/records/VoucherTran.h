#pragma once

#include "core/Error.h"
#include "db/PersistentRecord.h"

#include <QDate>

// A voucher row of a document, keyed like its lines: sign 1 a voucher the document issued, -1 one it
// redeemed (same `code2` as the issued row). `VoucherTran` rows belong to finished documents (and to
// back-office documents), `VoucherTranTemp` to documents still being entered or parked.
class VoucherTran : public PersistentRecord {
    TAMEIO_RECORD(VoucherTran)
public:
    enum TypeOfCalc { Value = 1, Percent = 2 };
    enum Sign { Issued = 1, Redeemed = -1 };

    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_TEXT(code2, setCode2)
    TAMEIO_INT(type_of_calc, setType_of_calc)
    TAMEIO_NUMBER(value, setValue)
    TAMEIO_NUMBER(pcnt_value, setPcnt_value)
    TAMEIO_TEXT(fdate_redeem, setFdate_redeem)
    TAMEIO_TEXT(tdate_redeem, setTdate_redeem)
    TAMEIO_INT(sign, setSign)
    TAMEIO_INT(printed, setPrinted)
    TAMEIO_INT(canceled, setCanceled)

    // A new row of the given class (finished or temporary) with the same values, not yet stored.
    std::shared_ptr<VoucherTran> copyAs(const RecordClass& cls) const;
    // What the voucher takes off lines worth `lineValueCents` (a percentage voucher: its share), in cents,
    // never more than the lines' value.
    qint64 discountCentsForLineValue(qint64 lineValueCents) const;

    // Voucher codes: 1 to 30 letters, digits, '-', '_', '.' or '/'.
    static bool isValidCode(const QString& code);
    // The code a document's voucher gets when its scenario makes codes: digits only, the document's key
    // then ten digits of the device, so it is unique across devices and short enough for a barcode on a
    // 79 mm roll. Codes stored in an earlier form stay as they are.
    static QString issuedCodeForDocument(const QString& pda, qint64 map);

    enum Status { Redeemable, Unknown, Expired, NotYetValid, AlreadyRedeemed };
    // The issued voucher of a code and whether it can be redeemed on `day`: known (issued, uncancelled),
    // valid that day and not redeemed by a finished, uncancelled document. One key look-up.
    static std::shared_ptr<VoucherTran> issuedVoucherForCode(const QString& code2, const QDate& day, Status* status,
                                                             Error* error = nullptr);
    // Whether a finished, uncancelled document already redeemed the code.
    static bool isRedeemedCode(const QString& code2, Error* error = nullptr);
};

class VoucherTranTemp : public VoucherTran {
    TAMEIO_RECORD(VoucherTranTemp)
};
