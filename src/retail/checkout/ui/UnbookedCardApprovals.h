#pragma once

#include "ui/AlertControllerMethods.h"

#include <memory>

class CardApproval;
class CardRequest;
class XLNViewController;

// Lists for the cashier the card approvals no sale will book (their sale gone in a kill, or finished
// without them, or kept for a refund) and the card payments sent without an answer whose sale is gone.
// They stay listed at every start until the cashier confirms the alert.
class UnbookedCardApprovals : public AlertControllerMethodsDelegate {
public:
    // Shows the alert when there is anything to list; answers whether it did.
    static bool showIfAny(XLNViewController* vc);

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

private:
    QList<std::shared_ptr<CardApproval>> m_listed;
    QList<std::shared_ptr<CardRequest>> m_listedRequests;
};
