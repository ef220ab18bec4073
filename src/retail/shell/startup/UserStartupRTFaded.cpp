// What the start-up screen says when a faded cashier row is tapped, and the way back to the login from it.
#include "retail/shell/startup/UserStartupRTViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Language.h"
#include "records/Attendance.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "ui/AlertControllerMethods.h"

namespace {
const QString kOtherCashierTitle = QStringLiteral("alertTitleOtherCashierShift");
// The same question while the register is closed: only the shift is the other user's.
const QString kOtherUserShiftTitle = QStringLiteral("alertTitleOtherUserShift");
} // namespace

void UserStartupRTViewController::cashierProfileTableViewCellDidTapFadedButton(CashierProfileTableViewCell* cell,
                                                                              XLNButton* button)
{
    Q_UNUSED(button);
    sayWhyCashierRowIsFaded(cell);
}

void UserStartupRTViewController::sayWhyCashierRowIsFaded(CashierProfileTableViewCell* cell)
{
    const auto cashier = GlobalsRetail::activeCashierAttendance();
    const auto current = GlobalsDelegateObject::currentAttendance();
    if (cashier && !(current && current->iuser() == cashier->iuser())) {
        // Another user's shift: only its cashier acts on it. The way to that cashier is a login, here.
        QString name = Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(cashier->iuser()));
        if (name.isEmpty())
            name = cashier->iuser();
        const auto opening = GlobalsRetail::activePosTranMaster();
        const bool registerOpen = opening && opening->isOpened();
        AlertControllerMethods::showAlert(
            AlertControllerMethods::KindQuestion, registerOpen ? kOtherCashierTitle : kOtherUserShiftTitle,
            Language::translate(registerOpen ? QStringLiteral("alertMessageOtherCashierShift")
                                             : QStringLiteral("alertMessageOtherUserShiftRegisterClosed"))
                .arg(name),
            this);
        return;
    }
    const auto opening = GlobalsRetail::activePosTranMaster();
    if (cell && cell->isShiftRow() && opening && opening->isOpened()) {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessageEndShiftRegisterOpen"), this);
    }
}

bool UserStartupRTViewController::answerOtherCashierAlert(int actionType, const QString& titleKey)
{
    if (titleKey != kOtherCashierTitle && titleKey != kOtherUserShiftTitle)
        return false;
    if (actionType == AlertControllerMethods::ActionYes)
        didAddCashierButtonTapped(nullptr);
    return true;
}
