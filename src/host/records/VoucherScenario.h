#pragma once

#include "db/PersistentRecord.h"

// A voucher scenario: the message and the print form of the vouchers a store issues.
class VoucherScenario : public PersistentRecord {
    TAMEIO_RECORD(VoucherScenario)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(voucher_message, setVoucher_message)
    TAMEIO_TEXT(print_form_voucher, setPrint_form_voucher)
    TAMEIO_INT(auto_create_code, setAuto_create_code)
    TAMEIO_INT(auto_print, setAuto_print)
    TAMEIO_INT(check_value_in_issue, setCheck_value_in_issue)
    TAMEIO_TEXT(found_value_in_code, setFound_value_in_code)
    TAMEIO_INT(allows_reprint, setAllows_reprint)
    TAMEIO_NUMBER(issue_min_value, setIssue_min_value)
    TAMEIO_INT(type_of_calc, setType_of_calc)
    TAMEIO_NUMBER(issue_value, setIssue_value)
    TAMEIO_NUMBER(issue_pcnt_value, setIssue_pcnt_value)
    TAMEIO_INT(valid_days, setValid_days)

    // The cached scenario of a code; nullptr for an empty or unknown code.
    static std::shared_ptr<VoucherScenario> cachedVoucherScenario(const QString& code);
    // The scenario the logged-in store names; nullptr when it names none.
    static std::shared_ptr<VoucherScenario> storeVoucherScenario();
    // Vouchers are on when the logged-in store has a scenario.
    static bool isVoucherModuleActive();
};
