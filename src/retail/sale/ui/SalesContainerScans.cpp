// Scans that reach the sale screen while its item search cannot take them: hidden, or covered.

#include "retail/sale/ui/SalesContainerViewController.h"

#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "transaction/TransactionsObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNScanRouter.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/transaction/TransactionMainTableViewController.h"

XLNViewController* SalesContainerViewController::shownCheckoutScreen() const
{
    const auto isCheckout = [this](XLNViewController* vc) {
        return vc && (vc == m_paymentVC || dynamic_cast<SalesCompletionScreen*>(vc));
    };
    if (XLNNavigationController* navigation = xlnNavigationController()) {
        XLNViewController* top = navigation->topViewController();
        if (top != this && isCheckout(top) && top->isVisible())
            return top;
    }
    // The last shown first: the completion page lies over the payment page it follows.
    const auto containers = TopContainerViewController::visibleContainers();
    for (auto it = containers.crbegin(); it != containers.crend(); ++it) {
        XLNViewController* shown = (*it)->containerXLNViewController();
        if ((*it)->isVisible() && isCheckout(shown))
            return shown;
    }
    return nullptr;
}

QString SalesContainerViewController::coveredScanWords() const
{
    // A payment under way has its amounts taken: the cashier is told to finish it, not to close a sheet.
    if (XLNViewController* checkout = shownCheckoutScreen())
        return checkout == m_paymentVC ? QStringLiteral("alertMessageScanFinishPayment")
                                       : QStringLiteral("alertMessageScanSaleFinished");
    return {};
}

bool SalesContainerViewController::takeScanInSight(const QString& code)
{
    const auto object = tranObject();
    if (!m_mainChild || !linesListIsMainChild() || !XLNScanRouter::isOnTop(m_mainChild) || !object
        || object->isFinalized())
        return false;
    ItemSearchViewController* search = m_mainChild->itemSearchViewController();
    if (!search)
        return false;
    search->searchField()->setText(code);
    search->searchBarSearchButtonClicked();
    return true;
}
