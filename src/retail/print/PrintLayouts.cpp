#include "retail/print/PrintLayouts.h"

#include "retail/print/PrintForm.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/sale/SalesTransactionObject.h"

std::unique_ptr<PrintableContent> PrintLayouts::layoutForPrintForm(const std::shared_ptr<PrintForm>& printForm,
                                                                   quint64 formType, const SalesTransactionObject* tran,
                                                                   const RecordList& items)
{
    const QString name = printForm ? printForm->xib_name() : QString();
    // Reading the document's payment rows loads them once into the document: the layout changes nothing.
    return makePrintFormTableView(name, const_cast<SalesTransactionObject*>(tran), formType, items, printForm);
}
