/*
 * Sends the choices made on a sale's details back to the screen that opened the sales history.
 * Continue and transform hand the picked menu entry to the delegate and then close the history
 * presentation. Delete takes a longer way: a question first, then the base class's deletion, and
 * the delegate hears of it only when that reports success. The delegate is kept as a weak pointer
 * and cast to its interface at each use, so one that is gone or lacks the interface is skipped.
 */
#include "retail/history/ui/details/SalesHistoryDetailsViewController.h"

#include "records/Dt.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"

SalesHistoryDetailsViewController::SalesHistoryDetailsViewController(QWidget* parent)
    : TransactionHistoryDetailsViewController(parent)
{
}

SalesHistoryDetailsViewControllerDelegate* SalesHistoryDetailsViewController::salesHistoryDetailDelegate() const
{
    // Null both for a destroyed screen and for one without the interface, so callers must check.
    return dynamic_cast<SalesHistoryDetailsViewControllerDelegate*>(m_delegate.data());
}

void SalesHistoryDetailsViewController::tellDelegate(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    if (auto* delegate = salesHistoryDetailDelegate())
        delegate->salesHistoryDetailsViewControllerDidModelDataPickerObjectTapped(this, entry);
}

void SalesHistoryDetailsViewController::dismissHistory()
{
    // Without a top container there is no presentation to close, and the screen simply goes back.
    if (TopContainerViewController* container = topContainerViewController())
        container->dismissWithReturnedObject();
    else
        didBackButtonTapped(nullptr);
}

void SalesHistoryDetailsViewController::continueTranasactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    // Told before the dismissal, while the delegate can still read the document from this screen.
    tellDelegate(entry);
    dismissHistory();
}

void SalesHistoryDetailsViewController::transformTranasactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    tellDelegate(entry);
    dismissHistory();
}

void SalesHistoryDetailsViewController::shouldDeleteTransactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    // A card charge the sale holds is named: once the sale is gone only the start's list shows it.
    const auto header = salesTranObject() ? salesTranObject()->dt() : nullptr;
    // The alert callback in the base class matches this title key before it deletes.
    AlertControllerMethods::showDestructiveQuestion(
        QStringLiteral("alertTitleDeleteSale"),
        CardChargesOfSale::deleteQuestion(QStringLiteral("alertMessageDeleteSale"), header ? header->map() : std::nullopt,
                                          header ? header->pda() : QString()),
        QStringLiteral("buttonDelete"), this, QVariant::fromValue(entry));
}

bool SalesHistoryDetailsViewController::deleteTransactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    // Copied before the base call, which on success already goes back from this screen.
    QPointer<XLNViewController> delegate = m_delegate;
    const bool deleted = TransactionHistoryDetailsViewController::deleteTransactionWithModelDataPickerObject(entry);
    // The sale screen's menu counts parked sales: it hears of a deletion only when one happened.
    if (deleted && delegate) {
        if (auto* target = dynamic_cast<SalesHistoryDetailsViewControllerDelegate*>(delegate.data()))
            target->salesHistoryDetailsViewControllerDidModelDataPickerObjectTapped(this, entry);
    }
    return deleted;
}
