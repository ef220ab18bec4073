#include "retail/checkout/ui/UnbookedCardApprovals.h"

#include "core/Language.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"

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
    const auto requests = CardRequest::fetchUnanswered(true);
    if (approvals.isEmpty() && requests.isEmpty())
        return false;
    UnbookedCardApprovals& notice = unbookedCardApprovalsNotice();
    notice.m_listed = approvals;
    notice.m_listedRequests = requests;
    QStringList parts;
    if (!approvals.isEmpty())
        parts << Language::translate(QStringLiteral("alertMessageCardApprovalsUnbooked")).arg(CardApproval::describe(approvals));
    if (!requests.isEmpty())
        parts << Language::translate(QStringLiteral("alertMessageCardRequestsUnanswered")).arg(CardRequest::describe(requests));
    AlertControllerMethods* alert = AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
        kUnbookedTitle, parts.join(QStringLiteral("\n\n")), vc);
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
    if (!CardRequest::settleByHand(m_listedRequests, &error))
        qWarning().noquote() << "card requests not settled:" << error.errorMessage();
    m_listed.clear();
    m_listedRequests.clear();
}
