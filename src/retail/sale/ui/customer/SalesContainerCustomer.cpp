// The sale screen's customer bar, discount-limit control and loyalty sheet.

#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/ui/lines/SalesLineDiscLimit.h"
#include "ui/TopContainerViewController.h"
#include "ui/transaction/DiscLimitViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include "retail/sale/SalesModuleSwitches.h"
#include "retail/sale/TillExpense.h"
#include "retail/sale/ui/customer/LoyaltyRedeemViewController.h"
#include "retail/sale/ui/customer/SalesCustomerDiscountView.h"
#include "retail/sale/ui/customer/SalesCustomerSearchView.h"
#include "transaction/TransactionsObject.h"
#include "ui/ViewAlpha.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QHBoxLayout>

namespace {

// Takes the focus from the item search while the customer list or profile is open.
class SalesCustomerBarFocus : public QObject, public SalesCustomerSearchViewDelegate {
public:
    // Being a child of the screen, the object is destroyed along with it and needs no other owner.
    explicit SalesCustomerBarFocus(SalesContainerViewController* screen)
        : QObject(screen)
        , m_screen(screen)
    {
    }
    void salesCustomerSearchViewDidSalesCustomerSearchViewTapped(SalesCustomerSearchView*, QObject*) override
    {
        if (m_screen)
            m_screen->itemSearchVCShouldSearchBarBecomeFirstResponder(false);
    }

private:
    // A guarded pointer, which turns null by itself once the screen is gone.
    QPointer<SalesContainerViewController> m_screen;
};

// The layout is made on first use, as a widget can have just one; adding the view also makes it a
// child of the container.
void fillContainer(QWidget* container, QWidget* view)
{
    if (!container->layout()) {
        auto* layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    container->layout()->addWidget(view);
}

} // namespace

SalesCustomerSearchView* SalesContainerViewController::customerSearchView() const
{
    return m_customerSearchView;
}

SalesCustomerDiscountView* SalesContainerViewController::customerDiscountView() const
{
    return m_customerDiscountView;
}

// Can be run again for each document: the hooks are replaced, the containers shown or hidden anew,
// and existing views reloaded instead of made twice.
void SalesContainerViewController::loadCustomerViews()
{
    const auto tran = tranObject();
    // The lines' disc-limit marks follow this document's limits.
    const std::weak_ptr<TransactionsObject> weakTran = tran;
    // The hooks are stored outside this screen and can outlive the document. They therefore hold
    // it weakly, and without it answer no policy, an empty list or no picker.
    SalesLineDiscLimit::selectedPolicyDataId() = [weakTran](const std::shared_ptr<Pt>& pt) -> std::optional<qint64> {
        const auto object = weakTran.lock();
        return object ? object->discLimitMethods().getSelectedDiscLimitPolicyDataId(pt) : std::nullopt;
    };
    SalesLineDiscLimit::activePolicyDataIds() = [weakTran](const std::shared_ptr<Pt>& pt) {
        const auto object = weakTran.lock();
        QStringList ids;
        if (object) {
            // The ids are joined into one text, for example 12 and 15 into "12,15".
            for (const qint64 id : object->discLimitMethods().getActiveDiscLimitPolicyDataIds(pt))
                ids << QString::number(id);
        }
        return ids.join(QLatin1Char(','));
    };
    // The line editor's disc-limit button: the policies that cover the working copy, answered to the editor.
    SalesLineDiscLimit::presentForEditor() = [weakTran](XLNViewController* editor, const std::shared_ptr<Pt>& copy) {
        const auto object = weakTran.lock();
        // The picker reports to the editor through this interface, so an editor that does not
        // implement it gets no picker. The cast also copes with a null editor.
        auto* delegate = dynamic_cast<TransactionsActionProtocol*>(editor);
        if (!object || !editor || !delegate)
            return;
        auto* picker = newFromXib<DiscLimitViewController>();
        picker->setDelegate(delegate, editor);
        // The picker gets the editor's working copy, not the line in the document, so the policies
        // match what is being edited.
        picker->loadWithTransactionObjectForPt(object, copy);
        TopContainerViewController::presentFromBottomVCWithSizeFromVC(picker, TopContainerViewController::Medium, editor);
    };
    // Discount limit: only while limits are in use; made once.
    applyViewAlpha(m_customerDiscountContainerView, false);
    // A till expense pays money out: it has no customer to choose and no discount to limit.
    const bool expense = isTillExpense(tran.get());
    // Set in both directions, so the customer bar returns when a till expense is followed by
    // another document.
    applyViewAlpha(m_customerSearchContainerView, !expense);
    if (tran && tran->isDiscLimitModuleActive() && !expense) {
        if (!m_customerDiscountView) {
            m_customerDiscountView = newFromXib<SalesCustomerDiscountView>();
            m_customerDiscountView->setParentViewController(this);
            // The handler is kept by the view, so it checks that the screen still exists before it
            // moves the focus.
            const QPointer<SalesContainerViewController> self(this);
            m_customerDiscountView->setTapHandler([self] {
                if (self)
                    self->itemSearchVCShouldSearchBarBecomeFirstResponder(false);
            });
            fillContainer(m_customerDiscountContainerView, m_customerDiscountView);
        }
        // Outside the creation branch, since a view kept from an earlier document must be given
        // the new one. The container is shown after that.
        m_customerDiscountView->loadWithTransactionObject(tran);
        applyViewAlpha(m_customerDiscountContainerView, true);
    }
    if (!m_customerSearchView) {
        m_customerSearchView = newFromXib<SalesCustomerSearchView>();
        m_customerSearchView->setParentViewController(this);
        // Set once with the view; the focus helper refers to the screen, not to a document, and so
        // stays right when the document changes.
        m_customerSearchView->setDelegate(new SalesCustomerBarFocus(this));
        fillContainer(m_customerSearchContainerView, m_customerSearchView);
    }
    m_customerSearchView->loadWithTransactionObject(tran);
}

// The discount control is refreshed for the four columns named here; the customer bar is refreshed
// whatever the column.
void SalesContainerViewController::refreshCustomerViewsForColumn(const QString& column)
{
    if (m_customerDiscountView
        && (column == QStringLiteral("customer") || column == QStringLiteral("doccode")
            || column == QStringLiteral("insdate") || column == QStringLiteral("disc_limit")))
        m_customerDiscountView->refreshView();
    if (m_customerSearchView) {
        const QPointer<SalesCustomerSearchView> bar(m_customerSearchView);
        // Queued, so the bar updates after the current change has been handled. The bar may be
        // gone by then, hence the guarded pointer, and Qt drops the call if the screen itself is
        // destroyed first.
        QMetaObject::invokeMethod(
            this,
            [bar] {
                if (bar)
                    bar->updateUI();
            },
            Qt::QueuedConnection);
    }
}

// Either view may not have been made: the discount control, for one, waits for a document with
// limits in use.
void SalesContainerViewController::refreshCustomerErrorBubbles()
{
    if (m_customerSearchView)
        m_customerSearchView->refreshErrorsBubble();
    if (m_customerDiscountView)
        m_customerDiscountView->refreshErrorsBubble();
}

// Opens the sheet when there is a document with a header, the main child is in place and the
// loyalty module is active; otherwise the call does nothing.
void SalesContainerViewController::showLoyaltyRedeem()
{
    const auto tran = tranObject();
    if (!tran || !tran->dt() || !m_mainChild || !CustomerLoyalMethods::isCustomerLoyalModuleActive())
        return;
    auto* sheet = newViewController<LoyaltyRedeemViewController>(LoyaltyRedeemViewController::storyboardName(),
                                                                 LoyaltyRedeemViewController::storyboardIdentifier());
    // The document is given before presenting, so the sheet has it by the time it is shown.
    sheet->loadWithTransactionObject(tran);
    // The item search gives up the focus first, so that typing does not go on into it behind the
    // sheet.
    itemSearchVCShouldSearchBarBecomeFirstResponder(false);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(sheet, TopContainerViewController::BottomSheet, this);
}
