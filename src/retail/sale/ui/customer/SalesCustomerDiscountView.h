#pragma once

#include "ui/XLNViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QPointer>

#include <functional>
#include <memory>

class TransactionErrorBubbleImageView;
class TransactionsObject;

// The discount-limit control of the sale screen: the limit the open document is under, as a percentage,
// and the picker of limits. Hidden while the document has no discount-limit policy.
class SalesCustomerDiscountView : public XLNView, public TransactionsActionProtocol {
    Q_OBJECT
public:
    // The bubble's two looks: a limit applied (0) or none (2).
    enum BubbleState { LimitApplied = 0, NoLimit = 2 };

    explicit SalesCustomerDiscountView(QWidget* parent = nullptr);

    void setParentViewController(XLNViewController* vc) { m_parentViewController = vc; }
    // Run on a tap before the picker opens (the sale screen takes the focus from its search field).
    void setTapHandler(std::function<void()> handler) { m_tapHandler = std::move(handler); }

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran);
    void refreshView();
    void refreshErrorsBubble();
    void didDiscountButtonTapped();
    // The picker's answer: the code under "disc_limit" when it is a text, else no limit.
    void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* viewController, QObject* button,
                                                              const QVariantMap& userInfo) override;

    // ---- Parts (tests and screenshots read them)
    bool isShown() const { return m_shown; }
    int bubbleState() const { return m_bubbleState; }
    XLNLabel* discountDataLabel() const { return m_dataLabel; }
    XLNLabel* discountTitleLabel() const { return m_titleLabel; }
    XLNButton* discountButton() const { return m_button; }
    TransactionErrorBubbleImageView* errorBubbleImageView() const { return m_errorBubble; }
    // Redraws since the control was made.
    int refreshCount() const { return m_refreshCount; }

    void applySkin() override;
    void applyLanguage() override;

private:
    void applyBubbleState(int state);
    void fitButtonToTitle();

    std::weak_ptr<TransactionsObject> m_tran;
    QPointer<XLNViewController> m_parentViewController;
    std::function<void()> m_tapHandler;
    XLNButton* m_button = nullptr;
    XLNLabel* m_titleLabel = nullptr;
    XLNLabel* m_dataLabel = nullptr;
    TransactionErrorBubbleImageView* m_errorBubble = nullptr;
    bool m_shown = false;
    int m_bubbleState = NoLimit;
    int m_refreshCount = 0;
};
