/*
 * Keeps a salesman selection view and its delegate as siblings inside a container, and points both
 * at the current document on each bind. The delegate callbacks work from what bind stored last:
 * the lines for the search focus, the document to recompute and the screen for an error alert. The
 * document is held weakly, so the binding never keeps it alive.
 */
#include "retail/sale/ui/lines/SalesHeaderSalesman.h"

#include "records/Dt.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QHBoxLayout>

SalesmanSelectionView* SalesHeaderSalesman::bind(XLNViewController* screen, QWidget* container,
                                                 TransactionMainTableViewController* lines,
                                                 const std::shared_ptr<TransactionsObject>& tranObject)
{
    if (!container)
        return nullptr;
    // The view and its binding are created together below, so finding the view on a later call
    // implies the binding, which is used without a check.
    auto* view = container->findChild<SalesmanSelectionView*>(QString(), Qt::FindDirectChildrenOnly);
    auto* binding = container->findChild<SalesHeaderSalesman*>(QString(), Qt::FindDirectChildrenOnly);
    if (!view) {
        // A layout already on the container is reused, because a widget accepts only one.
        if (!container->layout()) {
            auto* layout = new QHBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        view = newFromXib<SalesmanSelectionView>(container);
        view->setObjectName(QStringLiteral("salesmanSelectionView"));
        container->layout()->addWidget(view);
        binding = new SalesHeaderSalesman(container);
        view->setDelegate(binding);
        view->setParentViewController(screen);
    }
    binding->m_screen = screen;
    binding->m_lines = lines;
    binding->m_tranObject = tranObject;
    view->loadWithTransactionObject(tranObject);
    return view;
}

void SalesHeaderSalesman::salesmanSelectionViewDidTappedSelectSalesmanButton(SalesmanSelectionView* view,
                                                                           XLNButton* button)
{
    Q_UNUSED(view) Q_UNUSED(button)
    if (m_lines)
        m_lines->shouldSearchBarBecomeFirstResponder(false);
}

void SalesHeaderSalesman::salesmanSelectionViewDidSelectSalesmanForModel(SalesmanSelectionView* view,
                                                                       const std::shared_ptr<PersistentRecord>& model)
{
    Q_UNUSED(view)
    const auto tran = m_tranObject.lock();
    // Only a choice made for the header of the bound document counts, compared by pointer; a
    // finalized document is left as it is.
    if (!tran || !model || model != tran->dt() || tran->isFinalized())
        return;
    Error error;
    if (!tran->refreshValuesForTransactionModel(model, &error) && error && m_screen)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                           m_screen);
}
