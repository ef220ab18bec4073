#pragma once

#include "db/PersistentRecord.h"
#include "print/PrintableContent.h"

#include <memory>

class PrintForm;
class SalesTransactionObject;

// The printed content of a job: the layout table of its print form's `xib_name`, with the default header
// block, plain rows and the plain footer wherever the name has no layout class of its own. The items are
// those of the job: document lines (Pt) for receipts and change cards, other records of a gift-card or
// variable document, issued vouchers (VoucherTran).
class PrintLayouts {
public:
    static std::unique_ptr<PrintableContent> layoutForPrintForm(const std::shared_ptr<PrintForm>& printForm,
                                                                quint64 formType, const SalesTransactionObject* tran,
                                                                const RecordList& items);
};
