// The sale screen's way to its end: the payment button and what it shows, the payment and completion
// screens pushed and popped, and the document left once it is finished.

#include "retail/sale/ui/SalesContainerViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/sale/SalesTransactionObject.h"
#include "transaction/TransactionConstants.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/ViewAlpha.h"
#include "ui/XLNNavigationController.h"

#include <QLayout>

#include <algorithm>

void SalesContainerViewController::refreshPaymentView()
{
    if (!m_paymentButton)
        return;
    const auto object = tranObject();
    const QString doccode = object && object->dt() ? object->dt()->doccode() : QString();
    const QString color = doccode.isEmpty() ? QStringLiteral("salesReceiptBackgroundColor")
                                            : SalesMenuListMethods::getBackgroundColorNameForDocCode(doccode);
    m_paymentButton->applyThemeBackgroundColorName(color);
    // A light tint of the document's colour: its dark caption reads on every type's.
    m_summaryButton->applyThemeBackgroundColorName(color + QStringLiteral("||25"));
    if (!doccode.isEmpty())
        m_paymentButtonLabel->applyTranslationKey(SalesMenuListMethods::getPaymentButtonDescrForDocCode(doccode));
    QString typeText;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    if (setup && !doccode.isEmpty() && doccode != setup->doccode_sales())
        typeText = tr_(SalesMenuListMethods::getTransalationKeyForDocCode(doccode));
    m_tranTypeDescrLabel->setText(typeText.isEmpty() ? QString() : QStringLiteral("(%1)").arg(typeText));
    applyViewAlpha(m_tranTypeDescrLabel, !typeText.isEmpty());
    if (auto* payment = salesPaymentScreen()) {
        const auto document = object && object->dt() ? object->dt()->documentModel() : nullptr;
        payment->refreshSelectedPaywaysWithNewPaywayDoctype(document ? document->payway_doctype() : QString());
    }
}

void SalesContainerViewController::refreshPaymentButton()
{
    if (m_paymentRefreshQueued)
        return;
    m_paymentRefreshQueued = true;
    // After the current event: a document callback may still be at work.
    QMetaObject::invokeMethod(this, [this] {
        m_paymentRefreshQueued = false;
        const auto object = tranObject();
        // The amount with its currency, as every amount the cashier reads out.
        m_paymentButtonValueLabel->setText(
            GlobalFormatters::currencyFormatter().stringFromNumber(paymentButtonValue()));
        m_paymentButtonQtyLabel->setText(GlobalFormatters::numFormatter().stringFromNumber(object ? object->totalQty() : 0.0));
        const bool enabled = object && object->shouldCompleteTransaction() && !object->isFinalized();
        if (enabled != m_paymentButton->isEnabled())
            m_paymentButton->setEnabled(enabled);
        fitPaymentButton();
        // An open totals panel follows the document as the payment button does (a scan beneath it).
        if (m_summaryPanel->isVisible())
            if (auto* summary = dynamic_cast<SalesSummaryScreen*>(m_summaryVC.data()))
                summary->refreshView();
    }, Qt::QueuedConnection);
}

void SalesContainerViewController::fitPaymentButton()
{
    // As wide as its caption and its amount need side by side (an order's "Ολοκλήρωση" beside four
    // figures), never narrower than its broad target: what lies beside it in the bar gives way instead.
    QLayout* pay = m_paymentButton->layout();
    pay->invalidate();
    const int needed = pay->minimumSize().width();
    m_paymentButton->setMinimumWidth(std::max(kPaymentButtonMinimumWidth, needed));
}

SalesPaymentScreen* SalesContainerViewController::salesPaymentScreen() const
{
    return dynamic_cast<SalesPaymentScreen*>(m_paymentVC.data());
}

void SalesContainerViewController::sayWhyPaymentIsFaded()
{
    const auto object = tranObject();
    QString message = QStringLiteral("alertMessagePaymentNoLines");
    if (object && object->dt() && object->dt()->isFinalized())
        message = QStringLiteral("alertMessagePaymentDocumentFinished");
    else if (object && object->isVariableTransaction())
        message = QStringLiteral("alertMessagePaymentNoVariableLines");
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                      message, this);
}

void SalesContainerViewController::didPaymentButtonTapped()
{
    const auto object = tranObject();
    if (!object)
        return;
    object->validateTransaction();
    if (object->isValidTransaction())
        completeTransaction();
    else if (object->shouldCompleteTransaction())
        showTransactionErrors(object->validationErrorsArray());
}

void SalesContainerViewController::completeTransaction()
{
    const auto sale = salesTranObject();
    if (!sale || !sale->dt())
        return;
    const auto document = sale->dt()->documentModel();
    if (!document || document->payway_doctype().isEmpty()) {
        // What the finish tells (a card approval kept for a refund) is read over the page that follows it.
        const AlertControllerMethods::HoldToldWords told;
        if (!finalizeTransaction())
            return;
        // No completion screen installed: the next document starts at once.
        if (!pushCompletionScreen(sale, std::nullopt))
            reloadMainViewController();
        return;
    }
    if (!m_paymentVC) {
        XLNViewController* made = makeCheckoutScreen<SalesPaymentScreen>(SalesCheckoutScreens::PaymentIdentifier);
        if (!made) {
            AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
                QStringLiteral("alertTitleError"), QStringLiteral("alertMessageMenuScreenNotAvailable"), this);
            return;
        }
        m_paymentVC = made;
        salesPaymentScreen()->setTransactionDelegate(this);
    }
    salesPaymentScreen()->setTranObject(sale);
    pushScreen(m_paymentVC);
}

bool SalesContainerViewController::pushCompletionScreen(const std::shared_ptr<SalesTransactionObject>& sale,
                                                        std::optional<double> changes)
{
    XLNViewController* made = makeCheckoutScreen<SalesCompletionScreen>(SalesCheckoutScreens::CompletionIdentifier);
    if (!made)
        return false;
    auto* completion = dynamic_cast<SalesCompletionScreen*>(made);
    completion->setTransactionDelegate(this);
    completion->loadWithTransactionObjectAndChanges(sale, changes);
    pushScreen(made);
    return true;
}

void SalesContainerViewController::pushScreen(XLNViewController* vc)
{
    if (XLNNavigationController* navigation = xlnNavigationController()) {
        if (!navigation->viewControllers().contains(vc))
            navigation->pushViewController(vc);
        return;
    }
    // Not inside a navigation controller (opened from a list): the checkout is a page of its own over the screen.
    if (TopContainerViewController* container =
            TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::FullScreen, this))
        container->addDelegate(this);
}

void SalesContainerViewController::popBackToSelf()
{
    XLNNavigationController* navigation = xlnNavigationController();
    if (navigation && navigation->viewControllers().contains(this)) {
        while (navigation->topViewController() && navigation->topViewController() != this)
            navigation->popViewController();
        return;
    }
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers()) {
        XLNViewController* shown = container->containerXLNViewController();
        if (shown && (shown == m_paymentVC || dynamic_cast<SalesCompletionScreen*>(shown)))
            container->dismissWithReturnedObject();
    }
}

void SalesContainerViewController::transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* viewController,
                                                                                         QObject* button,
                                                                                         const QVariantMap& userInfo)
{
    Q_UNUSED(button);
    const auto sale = salesTranObject();
    if (auto* payment = dynamic_cast<SalesPaymentScreen*>(viewController)) {
        if (viewController != m_paymentVC || !sale)
            return;
        // What the finish tells (a card approval kept for a refund) is read over the page that follows it, not
        // under it, whenever in the finish it was told.
        const AlertControllerMethods::HoldToldWords told;
        if (!finalizeTransaction()) {
            payment->couldNotFinilizeTransaction();
            return;
        }
        if (!pushCompletionScreen(sale, payment->getTransactionsChangesValue())) {
            popBackToSelf();
            reloadMainViewController();
        }
        return;
    }
    if (dynamic_cast<SalesCompletionScreen*>(viewController)) {
        const QString doccode = userInfo.value(QStringLiteral("doccode")).toString();
        const QString customer = userInfo.value(QStringLiteral("customer")).toString();
        const auto finished = sale ? sale->dt() : nullptr;
        popBackToSelf();
        if (!doccode.isEmpty() && !customer.isEmpty() && finished && customer == finished->customer()) {
            if (createTransactionWithDocCodeForCustomerCode(doccode, customer)) {
                Error error;
                tranObject()->applyLinkedTransaction(finished, QString(), &error);
            }
        } else {
            reloadMainViewController();
        }
    }
}

// A finished document is not worked on further. When its completion page closed without starting the next
// document, a screen of the main menu starts a fresh one and a screen opened from a list goes back to it,
// telling the list of the finished document.
void SalesContainerViewController::leaveFinishedDocument()
{
    const auto object = tranObject();
    if (!object || !object->isFinalized())
        return;
    const auto header = object->dt();
    const bool storeDocument = !isCustomerSalesVC();
    popBackToSelf();
    if (m_didOpenFromMenu)
        reloadMainViewController();
    else
        didCloseButtonTapped(nullptr);
    if (storeDocument && header)
        postNotificationNamed(TRANSACTION_STORE_TEMP_NOTIF, QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(header)));
}

void SalesContainerViewController::didFinalizeTransaction()
{
    TransactionMainViewController::didFinalizeTransaction();
    const auto header = tranObject() ? tranObject()->dt() : nullptr;
    if (header && header->customer() != Customer::defCustomerCode()) {
        if (const auto customer = header->customerModel()) {
            auto copy = std::make_shared<Customer>();
            copy->copyAllFromModel(*customer);
            copy->setMainClub(customer->mainClub());
            Customer::cacheSalesCustomerModel(copy);
        }
    }
    refreshPaymentButton();
}
