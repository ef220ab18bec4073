/*
 * Fills the factory slots of the history, details and goods receipt screens with lambdas that
 * build the screen to open next. A row picked in a history list becomes a details screen; from
 * there a print form, a choice of items or a variable line leads to a further screen made here.
 * The setters are static, so the slots belong to the classes and not to a single screen.
 */
#include "retail/shell/ui/TransactionHistoryDetailsInstall.h"

#include "records/VariableTran.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "retail/history/ui/details/SalesHistoryDetailsViewController.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/print/ui/PrintFormViewController.h"
#include "retail/print/ui/choose/PrintFormItemsSelectionViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/variables/TransactionVariableDetailViewController.h"
#include "ui/TopContainerViewController.h"

#include <QPointer>

void installTransactionHistoryDetails()
{
    TransactionsHistoryViewController::setDetailsFactory(
        [](TransactionsHistoryViewController* list, const RetailTransactionsObject& row) -> XLNViewController* {
            // The test is on the list's runtime type, so a class derived from the sales history
            // gets the sales details too. Other lists fall through to the plain details below.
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

    // Print and reprint go through the preview, which sends an e-invoiced receipt first; the details hear
    // of the authentication and show its state.
    TransactionHistoryDetailsViewController::setPrintFormFactory(
        [](PrintTranFormObject* receipt, TransactionHistoryDetailsViewController* details) -> XLNViewController* {
            auto* preview = newFromXib<PrintFormViewController>();
            preview->loadWithPrintFormObjectFromVC(receipt, details);
            return preview;
        });

    // The change cards or vouchers of the document, picked for printing or reprinting.
    TransactionHistoryDetailsViewController::setItemsSelectionFactory([](PrintTranFormObject* job) -> XLNViewController* {
        auto* selection = newViewController<PrintFormItemsSelectionViewController>();
        selection->loadWithPrintFormObject(job);
        return selection;
    });

    // A variable line of a finished document: its editor in history mode; the details save the line.
    TransactionHistoryDetailsViewController::setVariableDetailFactory(
        [](const std::shared_ptr<SalesTransactionObject>& tran, const std::shared_ptr<PersistentRecord>& record,
           TransactionHistoryDetailsViewController* details) -> XLNViewController* {
            // The record arrives as its base type. A null pointer or a record of another kind
            // makes the cast null, and the factory then answers nullptr before an editor is
            // created.
            const auto line = std::dynamic_pointer_cast<VariableTran>(record);
            if (!line)
                return nullptr;
            auto* editor = newFromXib<TransactionVariableDetailViewController>();
            editor->setParentVC(details);
            editor->loadWithTransactionObjectForVariableTranModel(tran, line, true);
            // The handler is kept by the editor and may run after the details are gone. QPointer
            // turns null when its object is destroyed, so a late change is dropped instead of
            // reaching a dangling pointer.
            const QPointer<TransactionHistoryDetailsViewController> owner(details);
            editor->setHistoryUpdateHandler([owner](const std::shared_ptr<VariableTran>& changed) {
                if (owner)
                    owner->updateSalesmanForDetailRecord(changed);
            });
            return editor;
        });

    // The documents a goods receipt made open in the same details screen, over the receipt.
    ReceiptTranDetailViewController::setDocumentDetailsPresenter(
        [](const RetailTransactionsObject& row, XLNViewController* from) {
            // These details get no history list, because the document was reached from a receipt.
            auto* details = newViewController<TransactionHistoryDetailsViewController>();
            details->setTransactionObject(row);
            // A null container means that nothing was presented, and the caller hears of it as
            // false.
            return TopContainerViewController::presentVCWithSizeFromVC(details, TopContainerViewController::FullScreen,
                                                                       from)
                != nullptr;
        });
}
