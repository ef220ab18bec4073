#pragma once

#include "ui/XLNViewController.h"
#include "ui/customer/EditDelegateMethodsListProtocol.h"

#include <QPointer>

#include <memory>

class Customer;
class QTimer;
class SalesCustomerSearchView;
class TransactionErrorBubbleImageView;
class TransactionsObject;
class XLNImageView;

// What the sale screen hears from the customer bar. Both optional.
class SalesCustomerSearchViewDelegate {
public:
    virtual ~SalesCustomerSearchViewDelegate() = default;
    // Just before the bar opens the customer list or the profile.
    virtual void salesCustomerSearchViewDidSalesCustomerSearchViewTapped(SalesCustomerSearchView* bar, QObject* object)
    {
        Q_UNUSED(bar) Q_UNUSED(object)
    }
    // At every redraw: the header's customer and whether a customer is chosen.
    virtual void salesCustomerSearchViewDidSelectCustomerAndIsValid(SalesCustomerSearchView* bar,
                                                                   const std::shared_ptr<Customer>& customer, bool valid)
    {
        Q_UNUSED(bar) Q_UNUSED(customer) Q_UNUSED(valid)
    }
};

// The customer bar of the sale screen: whom the open document is for. A tap chooses a registered
// customer (or opens the chosen one's profile); a long press enters an anonymous or tourist customer's
// details on the default customer; ✕ goes back to the default customer. It changes the document header
// only; after each change it refreshes the customer from the back office off the GUI thread (coalesced,
// newest wins) and recomputes the document on the GUI thread.
class SalesCustomerSearchView : public XLNView, public EditDelegateMethodsListProtocol {
    Q_OBJECT
public:
    explicit SalesCustomerSearchView(QWidget* parent = nullptr);

    // The sale screen; a delegate that is a screen also becomes the screen the sheets open over.
    void setDelegate(SalesCustomerSearchViewDelegate* delegate);
    void setParentViewController(XLNViewController* vc) { m_parentViewController = vc; }
    XLNViewController* parentViewController() const { return m_parentViewController; }

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran);
    std::shared_ptr<TransactionsObject> tranObject() const { return m_tran.lock(); }
    void refreshErrorsBubble();
    void updateUI();

    bool hasSelectCustomer() const;
    bool shouldEnableChanges() const;
    void updateCustomerNameLabel();
    void resetDtValuesToDefault();
    void dtValuesDidChanged();
    void showCustomerListVCForSearch(bool search);
    void showCustomerProfileVC();

    // ---- User actions
    void didSelectCustomerButtonTapped();
    void didSelectCustomerButtonLongPress();
    void didCancelSelectionButtonTapped();

    // ---- Customer list
    bool editDelegateListShouldDismissed(XLNViewController* list) override;
    void editDelegateListWillDismissed(XLNViewController* list) override;

    void notificationCenter(const Notification& notification);

    // ---- Parts (tests and screenshots read them)
    XLNLabel* customerNameLabel() const { return m_nameLabel; }
    XLNButton* selectCustomerButton() const { return m_selectButton; }
    XLNButton* cancelButton() const { return m_cancelButton; }
    TransactionErrorBubbleImageView* errorBubbleImageView() const { return m_errorBubble; }
    // Refreshes queued since the bar was made.
    int queuedRefreshCount() const { return m_queuedRefreshes; }

    void awakeFromNib() override;
    void applySkin() override;
    void applyLanguage() override;

private:
    std::weak_ptr<TransactionsObject> m_tran;
    SalesCustomerSearchViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    QPointer<XLNViewController> m_parentViewController;
    QList<std::shared_ptr<Customer>> m_previousCustomersArray;

    XLNButton* m_selectButton = nullptr;
    XLNImageView* m_customerIcon = nullptr;
    XLNImageView* m_searchIcon = nullptr;
    XLNLabel* m_nameLabel = nullptr;
    QObject* m_nameLines = nullptr; // keeps a chosen customer's lines to the bar's width
    XLNButton* m_cancelButton = nullptr;
    TransactionErrorBubbleImageView* m_errorBubble = nullptr;
    QTimer* m_longPressTimer = nullptr;
    bool m_longPressFired = false;
    int m_queuedRefreshes = 0;
};
