// The sale screen's gift-card and voucher entries.

#include "retail/sale/ui/SalesContainerViewController.h"

#include "records/GiftcardScenario.h"
#include "records/TransactionPricing.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/transaction/GiftcardSearchViewController.h"
#include "ui/transaction/VoucherRedeemSearchViewController.h"

// The result says whether the gift-card search now fills the main container: true for a gift-card
// transaction, false for no document or one of another kind.
bool SalesContainerViewController::loadGiftcardMainChild()
{
    const auto object = tranObject();
    if (!object || !object->isGiftCardTransaction()) {
        // The container is cleared only while the gift-card child still has a parent widget, so a
        // call for another kind of document leaves other content in place.
        if (m_giftcardMainChild && m_giftcardMainChild->parentWidget()) {
            removeChildViewControllersFromView(transactionMainContainerView());
            m_giftcardMainChild = nullptr;
        }
        return false;
    }
    auto* search = qobject_cast<GiftcardSearchViewController*>(m_giftcardMainChild.data());
    // A search that is still parented is kept and only reloaded below; a missing or detached one
    // is replaced after the container is emptied.
    if (!search || !search->parentWidget()) {
        removeChildViewControllersFromView(transactionMainContainerView());
        search = newViewController<GiftcardSearchViewController>();
        setChildViewControllerToView(search, transactionMainContainerView());
        m_giftcardMainChild = search;
    }
    search->loadWithTransactionObject(object);
    return true;
}

void SalesContainerViewController::loadGiftcardSearchVC()
{
    const auto object = tranObject();
    if (!object || !object->dt())
        return;
    // A gift-card transaction has its search in the main area, so no sheet opens. This comes
    // before the module check, which therefore limits only the sheet.
    if (object->isGiftCardTransaction()) {
        loadGiftcardMainChild();
        return;
    }
    if (!GiftcardScenario::isGiftcardRedeemModuleActive())
        return;
    auto* sheet = newViewController<GiftcardSearchViewController>();
    sheet->loadWithTransactionObject(object);
    itemSearchVCShouldSearchBarBecomeFirstResponder(false);
    if (auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
            sheet, TopContainerViewController::BottomSheet, this))
        container->addDelegate(this);
}

void SalesContainerViewController::loadVoucherRedeemSearchViewController()
{
    const auto object = tranObject();
    if (!object || !object->dt())
        return;
    auto* sheet = newViewController<VoucherRedeemSearchViewController>();
    sheet->loadWithTransactionObject(object);
    // The item search gives up the focus before the sheet comes up over it.
    itemSearchVCShouldSearchBarBecomeFirstResponder(false);
    if (auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
            sheet, TopContainerViewController::BottomSheet, this))
        container->addDelegate(this);
}

double SalesContainerViewController::paymentButtonValue() const
{
    using namespace TransactionPricing;
    const auto object = tranObject();
    if (!object)
        return 0.0;
    if (object->isGiftCardTransaction())
        return object->totalPayValue();
    // The subtraction runs in whole cents to avoid floating-point residue: 50.30 to pay with 20.10
    // on gift cards is 5030 - 2010 = 3020, so 30.20.
    return fromCents(toCents(object->totalPayValue()) - toCents(object->giftCardPaywayTotalValue()));
}
