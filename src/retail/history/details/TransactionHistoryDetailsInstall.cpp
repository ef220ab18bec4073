/*
 * Registers the factory with which a history list creates the details screen for a chosen row,
 * handing that screen the list and the row.
 */
#include "retail/history/details/TransactionHistoryDetailsInstall.h"

#include "retail/history/details/SalesHistoryDetailsViewController.h"
#include "retail/history/ui/SalesHistoryViewController.h"

void installTransactionHistoryDetails()
{
    TransactionsHistoryViewController::setDetailsFactory(
        [](TransactionsHistoryViewController* list, const RetailTransactionsObject& row) -> XLNViewController* {
            // The sales list is tested first, since it is also a general history list and would
            // otherwise get the plain screen without the delegate.
            if (qobject_cast<SalesHistoryViewController*>(list)) {
                auto* details = newViewController<SalesHistoryDetailsViewController>();
                details->setTransactionHistoryVC(list);
                details->setTransactionObject(row);
                details->setSalesHistoryDetailDelegate(list->parentVC());
                return details;
            }
            auto* details = newViewController<TransactionHistoryDetailsViewController>();
            details->setTransactionHistoryVC(list);
            details->setTransactionObject(row);
            return details;
        });
}
