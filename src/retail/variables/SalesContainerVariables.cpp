// The sale screen's main area for a register document: its variable lines in place of the item lines.

#include "retail/sale/ui/SalesContainerViewController.h"

#include "retail/variables/TransactionVariablesViewController.h"
#include "transaction/TransactionsObject.h"

// Answers whether the main area belongs to the variable list. On false, a list still on screen is
// taken out first, while a container showing anything else is left as it is.
bool SalesContainerViewController::loadTransactionVariableVC()
{
    const auto object = tranObject();
    if (!object || !object->isVariableTransaction()) {
        if (m_variableMainChild && m_variableMainChild->parentWidget()) {
            removeChildViewControllersFromView(transactionMainContainerView());
            m_variableMainChild = nullptr;
        }
        return false;
    }
    auto* list = qobject_cast<TransactionVariablesViewController*>(m_variableMainChild.data());
    // A list without a parent widget is no longer in the container, so a new one replaces it. An
    // attached one is kept and just reloaded below, so repeated calls don't stack children.
    if (!list || !list->parentWidget()) {
        removeChildViewControllersFromView(transactionMainContainerView());
        list = newViewController<TransactionVariablesViewController>();
        setChildViewControllerToView(list, transactionMainContainerView());
        m_variableMainChild = list;
    }
    list->loadWithTransactionObject(object);
    return true;
}
