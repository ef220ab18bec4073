#pragma once

#include <QString>

#include <memory>
#include <optional>

class SalesTransactionObject;
class TransactionsActionProtocol;
class XLNViewController;

// The three checkout screens the sale screen works with, by role. The screens are made through
// ViewControllerRegistry under these names, so the sale screen needs no checkout header: a registered
// screen takes its role by deriving from the role's class, and the sale screen finds it with dynamic_cast.
// An unregistered role means the checkout is not installed.
namespace SalesCheckoutScreens {
inline const QString StoryboardName = QStringLiteral("SalesStoryboard");
inline const QString PaymentIdentifier = QStringLiteral("SalesPaymentViewControllerStoryboardID");
inline const QString CompletionIdentifier = QStringLiteral("SalesCompletionViewControllerStoryboardIdentifier");
inline const QString SummaryIdentifier = QStringLiteral("SalesSummaryViewControllerStoryboardIdentifier");
} // namespace SalesCheckoutScreens

// The payment screen: one per document, pushed by the sale screen, which is its transaction delegate.
class SalesPaymentScreen {
public:
    virtual ~SalesPaymentScreen() = default;
    // Keeps the document without owning it; called on every payment tap.
    virtual void setTranObject(const std::shared_ptr<SalesTransactionObject>& object) = 0;
    virtual void setTransactionDelegate(TransactionsActionProtocol* delegate) = 0;
    virtual void refreshSelectedPaywaysWithNewPaywayDoctype(const QString& paywayDoctypeCode) = 0;
    // The change to give back; nothing when the change label holds no number.
    virtual std::optional<double> getTransactionsChangesValue() const = 0;
    virtual void couldNotFinilizeTransaction() = 0;
};

// The completion screen: a new one per finished document.
class SalesCompletionScreen {
public:
    virtual ~SalesCompletionScreen() = default;
    virtual void loadWithTransactionObjectAndChanges(const std::shared_ptr<SalesTransactionObject>& object,
                                                     std::optional<double> changes) = 0;
    virtual void setTransactionDelegate(TransactionsActionProtocol* delegate) = 0;
};

// The summary panel embedded once in the sale screen.
class SalesSummaryScreen {
public:
    virtual ~SalesSummaryScreen() = default;
    virtual void loadWithTransactionObject(const std::shared_ptr<SalesTransactionObject>& object) = 0;
    virtual void refreshView() = 0;
    virtual int getSalesSummaryViewControllerHeight() const = 0;
};
