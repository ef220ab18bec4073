// The sale screen's answer to the details of a document opened from its sales history.
#include "retail/sale/SalesContainerViewController.h"

#include "retail/sale/SalesTransactionObject.h"

void SalesContainerViewController::salesHistoryDetailsViewControllerDidModelDataPickerObjectTapped(
    SalesHistoryDetailsViewController* details, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    if (!details || !entry)
        return;
    const auto document = details->salesTranObject();
    switch (entry->codeid()) {
    case TransactionHistoryDetailsViewController::ContinueAction:
        // The details only showed the parked sale: it is taken up again as any parked sale is, so the
        // sale gets this till's register opening and salesman.
        loadRetailTransactionsObject(details->transactionObject());
        break;
    case TransactionHistoryDetailsViewController::DeleteAction:
        reloadSalesMenuList();
        break;
    case TransactionHistoryDetailsViewController::TransformAction:
        if (document)
            transformTransactionObjectToDoccode(document, entry->code());
        break;
    default:
        break;
    }
}
