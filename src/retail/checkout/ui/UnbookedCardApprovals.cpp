#include "retail/checkout/ui/UnbookedCardApprovals.h"

#include "core/Language.h"
#include "retail/checkout/CardApproval.h"

#include <QDebug>

namespace {

const QString kUnbookedTitle = QStringLiteral("alertTitleCardApprovalsUnbooked");

UnbookedCardApprovals& unbookedCardApprovalsNotice()
{
    static UnbookedCardApprovals notice;
    return notice;
}

} // namespace

bool UnbookedCardApprovals::showIfAny(XLNViewController* vc)
{
    const auto approvals = CardApproval::fetchUnbooked();
    if (approvals.isEmpty())
        return false;
    UnbookedCardApprovals& notice = unbookedCardApprovalsNotice();
    notice.m_listed = approvals;
    AlertControllerMethods* alert = AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
        kUnbookedTitle,
        Language::translate(QStringLiteral("alertMessageCardApprovalsUnbooked")).arg(CardApproval::describe(approvals)),
        vc);
    if (alert)
        alert->setDelegate(&notice);
    return true;
}

void UnbookedCardApprovals::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert); Q_UNUSED(info);
    if (titleKey != kUnbookedTitle || actionType != AlertControllerMethods::ActionOK)
        return;
    Error error;
    // Not settled when the write fails: they are listed again at the next start.
    if (!CardApproval::settle(m_listed, &error))
        qWarning().noquote() << "card approvals not settled:" << error.errorMessage();
    m_listed.clear();
}
