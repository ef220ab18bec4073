// The sale screen's side of its sales history: it opens the list of its parked and finished sales and takes
// back a document from the details opened there. Beside the history's screens, which build on the sale's.
#include "retail/sale/ui/SalesContainerViewController.h"

#include "retail/history/ui/details/SalesHistoryDetailsViewController.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"

void SalesContainerViewController::loadSalesHistoryViewControllerWithParkedArray(const QList<RetailTransactionsObject>& parked)
{
    auto* history = newFromXib<SalesHistoryViewController>();
    history->setSelectedPaywayArray({QStringLiteral("0")});
    const auto object = tranObject();
    history->setCurrentDt(object ? object->dt() : nullptr);
    history->setParentVC(this);
    if (!parked.isEmpty())
        history->setParkedObjectsArray(parked);
    // In a stack of its own, so a document's details open over the list and come back to it.
    auto* navigation = new XLNNavigationController(history);
    TopContainerViewController::presentVCWithSizeFromVC(navigation, TopContainerViewController::FullScreen, this);
}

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
