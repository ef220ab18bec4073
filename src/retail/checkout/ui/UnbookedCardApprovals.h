#pragma once

#include "ui/AlertControllerMethods.h"

#include <memory>

class CardApproval;
class XLNViewController;

// Lists for the cashier the card approvals no sale will book (their sale gone in a kill, or finished
// without them). They stay listed at every start until the cashier confirms the alert.
class UnbookedCardApprovals : public AlertControllerMethodsDelegate {
public:
    // Shows the alert when there is anything to list; answers whether it did.
    static bool showIfAny(XLNViewController* vc);

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

private:
    QList<std::shared_ptr<CardApproval>> m_listed;
};
