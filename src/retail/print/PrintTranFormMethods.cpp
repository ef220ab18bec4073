/*
 * Creates three print jobs over one document, told apart by form type 0, 1 or 2, and registers a
 * listener with each. Independently of them, it completes missing barcodes on lines with one
 * lookup for the whole list.
 */
#include "retail/print/PrintTranFormMethods.h"

#include "records/ItemBarcode.h"
#include "records/Pt.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"

PrintTranFormMethods::PrintTranFormMethods(const std::shared_ptr<SalesTransactionObject>& tran) : m_tran(tran)
{
    m_receipt = std::make_unique<PrintTranFormObject>(tran, 0);
    m_changeCard = std::make_unique<PrintTranFormObject>(tran, 1);
    m_voucher = std::make_unique<PrintTranFormObject>(tran, 2);
}

PrintTranFormMethods::~PrintTranFormMethods() = default;

void PrintTranFormMethods::applyDelegate(PrintTranFormObjectDelegate* delegate)
{
    if (!delegate)
        return;
    for (PrintTranFormObject* job : {m_receipt.get(), m_changeCard.get(), m_voucher.get()})
        job->addDelegate(delegate);
}

void PrintTranFormMethods::applyItemBarcodeToPtModelsArray(const QList<std::shared_ptr<Pt>>& lines)
{
    QList<std::shared_ptr<Pt>> missing;
    QStringList items;
    for (const auto& line : lines) {
        if (line && line->getItemBarcode().isEmpty()) {
            missing << line;
            items << line->item();
        }
    }
    if (missing.isEmpty())
        return;
    const QHash<QString, QString> barcodes = ItemBarcode::fetchBarcodesDictionaryForItems(items);
    if (barcodes.isEmpty())
        return;
    // Walks the lines rather than the hash, so two lines of the same item both receive its
    // barcode; a line whose item has none stays as it was.
    for (const auto& line : missing) {
        const QString barcode = barcodes.value(line->item());
        if (!barcode.isEmpty())
            line->applyItemBarcode(barcode);
    }
}
