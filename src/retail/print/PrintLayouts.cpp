#include "retail/print/PrintLayouts.h"

#include "core/NumberFormatter.h"
#include "core/SettingsBundle.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "retail/print/PrintForm.h"
#include "retail/print/ui/forms/PrintFormTableView.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QHash>
#include <QMutex>

namespace {

// A receipt: the document's code and number, one row per line (description, quantity x price, value), the total.
std::unique_ptr<PrintableContent> receiptLayout(const SalesTransactionObject* tran, const RecordList& items)
{
    const NumberFormatter amounts(NumberFormatter::Style::Currency, SettingsBundle::languageSelection());
    const NumberFormatter numbers(NumberFormatter::Style::Number, SettingsBundle::languageSelection());
    QList<QStringList> rows;
    if (tran && tran->dt()) {
        const auto dt = tran->dt();
        rows << QStringList{dt->doccode() + QLatin1Char(' ') + QString::number(dt->seq_nr().value_or(0)),
                            dt->curdate().toString(QStringLiteral("dd/MM/yyyy HH:mm"))};
    }
    double total = 0;
    for (const auto& record : items) {
        const auto pt = std::dynamic_pointer_cast<Pt>(record);
        if (const auto voucher = std::dynamic_pointer_cast<VoucherTran>(record)) {
            // A voucher without a layout of its own still shows its code, value and validity.
            rows << QStringList{voucher->code2(),
                                voucher->type_of_calc().value_or(VoucherTran::Value) == VoucherTran::Percent
                                    ? numbers.stringFromNumber(voucher->pcnt_value()) + QStringLiteral(" %")
                                    : amounts.stringFromNumber(voucher->value()),
                                voucher->tdate_redeem()};
            continue;
        }
        if (!pt)
            continue;
        rows << QStringList{pt->itemDescr().isEmpty() ? pt->item() : pt->itemDescr(),
                            numbers.stringFromNumber(pt->qty()) + QStringLiteral(" x ")
                                + amounts.stringFromNumber(pt->price()),
                            amounts.stringFromNumber(pt->finalValue())};
        total += pt->finalValue();
    }
    rows << QStringList{QString(), amounts.stringFromNumber(total)};
    return std::make_unique<TextRowsContent>(rows);
}

QHash<QString, PrintLayouts::Factory>& registry()
{
    static QHash<QString, PrintLayouts::Factory> layouts{{QStringLiteral("PrintReceipt"), receiptLayout},
                                                         {QStringLiteral("PrintInvoice"), receiptLayout}};
    return layouts;
}

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

void PrintLayouts::registerLayout(const QString& name, Factory factory)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(name, std::move(factory));
}

std::unique_ptr<PrintableContent> PrintLayouts::layoutForName(const QString& name, const SalesTransactionObject* tran,
                                                              const RecordList& items)
{
    Factory factory;
    {
        QMutexLocker lock(&registryMutex());
        factory = registry().value(name, receiptLayout);
    }
    return factory(tran, items);
}

std::unique_ptr<PrintableContent> PrintLayouts::layoutForPrintForm(const std::shared_ptr<PrintForm>& printForm,
                                                                   quint64 formType, const SalesTransactionObject* tran,
                                                                   const RecordList& items)
{
    const QString name = printForm ? printForm->xib_name() : QString();
    if (!PrintFormTableView::hasLayoutClasses(name))
        return layoutForName(name, tran, items);
    // Reading the document's payment rows loads them once into the document: the layout changes nothing.
    return makePrintFormTableView(name, const_cast<SalesTransactionObject*>(tran), formType, items, printForm);
}
