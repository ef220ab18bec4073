#pragma once

#include "db/PersistentRecord.h"
#include "print/PrintableContent.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class PrintForm;
class SalesTransactionObject;

// The layouts a print form names by its `xib_name`, registered by name. A name without a layout of its
// own falls back to the receipt layout, so a form always prints its lines. The items are those of the
// job: document lines (Pt) for receipts and change cards, other records of a gift-card or variable
// document, issued vouchers (VoucherTran).
class PrintLayouts {
public:
    using Factory = std::function<std::unique_ptr<PrintableContent>(const SalesTransactionObject* tran,
                                                                    const RecordList& items)>;
    static void registerLayout(const QString& name, Factory factory);
    static std::unique_ptr<PrintableContent> layoutForName(const QString& name, const SalesTransactionObject* tran,
                                                           const RecordList& items);
    // The layout of a job's print form: the form's layout table (header and footer templates included)
    // when its `xib_name` has layout classes, else the layout registered by name.
    static std::unique_ptr<PrintableContent> layoutForPrintForm(const std::shared_ptr<PrintForm>& printForm,
                                                                quint64 formType, const SalesTransactionObject* tran,
                                                                const RecordList& items);
};
