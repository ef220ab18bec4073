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
        if (document)
            unParkTransactionObject(document);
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
