// The cashier's shift and register from the start-up screen: logging a cashier in, starting and ending
// the shift, opening and closing the register.
#include "retail/shell/startup/UserStartupRTViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GeneralAppSettingsPlist.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/startup/CashierShiftSwitches.h"
#include "retail/shell/ui/ClockBehindQuestion.h"
#include "retail/shell/ui/UserLoginRTViewController.h"
#include "ui/TopContainerViewController.h"

#include <QLayout>

#include <algorithm>

namespace {

bool isCashier(const std::shared_ptr<Iuser>& iuser)
{
    return iuser && iuser->cashier().value_or(0) != 0;
}

bool isSalesman(const std::shared_ptr<Iuser>& iuser)
{
    return iuser && iuser->salesman().value_or(0) != 0;
}

bool isRegisterOpen()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    return opening && opening->isOpened();
}

// A login by any road (the start screen, the badge's login sheet) comes with a new attendance. When its user
// already has a cashier shift open in the store, that shift is the one he works in: made current, his End
// shift ends it. Otherwise the new attendance.
std::shared_ptr<Attendance> ownOpenShiftOr(const std::shared_ptr<Attendance>& attendance)
{
    if (!attendance || attendance->attid() || attendance->iuser().isEmpty())
        return attendance;
    const auto active = GlobalsRetail::activeCashierAttendance();
    if (active && active->iuser() == attendance->iuser())
        return active;
    for (const auto& open : Attendance::fetchAttendancesForTypeForIuserAndStore(Attendance::CashierType,
                                                                                attendance->iuser(),
                                                                                attendance->store())) {
        if (open && open->iuser() == attendance->iuser() && open->isOpened())
            return open;
    }
    return attendance;
}

// The salesman attendance that ends with the cashier's shift: the one the globals hold as hers, else her open
// attendance made on this device (a shift begun before a restart, whose link the globals did not make).
std::shared_ptr<AttendanceSalesman> ownSalesmanAttendance(const QString& iuser)
{
    if (const auto held = GlobalsRetail::cashierSalesmanAttendance(); held && held->iuser() == iuser)
        return held;
    const QString device = Globals::sharedSingletonInstance().pda();
    for (const auto& open : GlobalsRetail::activeSalesmanAttendancesArray()) {
        if (open && open->iuser() == iuser && open->pda() == device && !open->finish().isValid())
            return open;
    }
    return nullptr;
}

} // namespace

void UserStartupRTViewController::checkAndStartShiftForAttendance(const std::shared_ptr<Attendance>& login)
{
    const auto attendance = ownOpenShiftOr(login);
    // A stored attendance that is already finished is no shift to start.
    if (!attendance || (attendance->attid() && !attendance->isOpened()))
        return;
    const bool isNew = !attendance->isOpened();
    const auto iuser = Iuser::cachedIuserWithCode(attendance->iuser());
    const qint64 type = iuser ? iuser->type().value_or(0) : 0;
    if (type != 2 && type != 3)
        return;

    // Another cashier's active shift is not replaced: the new attendance only becomes the current one.
    if (!GlobalsRetail::activeCashierAttendance() && isNew && isCashier(iuser)) {
        Error error;
        if (!Attendance::insertAttendanceWithError(attendance, &error)) {
            logUpdateError(QStringLiteral("Insert Attendance Error: %1").arg(error.errorMessage()));
            return;
        }
    }

    const auto current = GlobalsDelegateObject::currentAttendance();
    const bool wasCurrent = current && (current == attendance || current->isEqualToRecord(*attendance));
    GlobalsDelegateObject::applyCurrentAttendance(attendance);

    // Only the shift this login began makes its user one of its salesmen: a login beside another cashier's
    // shift leaves that shift's salesmen and the one chosen as they are.
    if (isNew && attendance->isOpened() && SyncCashierAndSalesmanShift && isCashier(iuser) && isSalesman(iuser)
        && !GlobalsRetail::cashierSalesmanAttendance())
        addNewAttendanceSalesmanForIusers({iuser});

    // Otherwise the change of current user has refreshed the screen already.
    if (wasCurrent)
        refreshCashierView();
}

void UserStartupRTViewController::cashierProfileTableViewCellDidStartShiftButtonTapped(
    CashierProfileTableViewCell* cell, XLNButton* button)
{
    Q_UNUSED(cell);
    Q_UNUSED(button);
    // The row may still offer its button from before the register opened.
    if (isRegisterOpen()) {
        refreshCashierView();
        return;
    }
    checkAndStartShiftForAttendance(GlobalsDelegateObject::currentAttendance());
}

void UserStartupRTViewController::cashierProfileTableViewCellDidEndShiftButtonTapped(CashierProfileTableViewCell* cell,
                                                                                     XLNButton* button)
{
    Q_UNUSED(cell);
    Q_UNUSED(button);
    auto attendance = GlobalsDelegateObject::currentAttendance();
    // The row shows the active cashier shift; the logged-in user acts on it when it is his own, also when
    // his login came as a new attendance beside it.
    const auto active = GlobalsRetail::activeCashierAttendance();
    if ((!attendance || !attendance->isOpened()) && active && attendance && active->iuser() == attendance->iuser())
        attendance = active;
    if (!attendance || !attendance->isOpened())
        return;
    // The shift row is not refreshed when a register opens: a shift never ends under an open register.
    if (isRegisterOpen()) {
        refreshCashierView();
        return;
    }
    // Found before the shift is saved as ended: an ended shift has no salesman attendance of its own.
    const auto own = SyncCashierAndSalesmanShift ? ownSalesmanAttendance(attendance->iuser()) : nullptr;
    attendance->prepareUpdate();
    attendance->setFinish(GlobalMethods::now());
    Error error;
    if (!updateModelsArray({attendance}, &error)) {
        attendance->resetToOriginalRecord();
        showSaveError(error);
        return;
    }
    if (own)
        closeSalesmanAttendance(own);
    refreshCashierView();
}

XLNViewController* UserStartupRTViewController::didAddCashierButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    auto* login = newFromXib<UserLoginRTViewController>();
    login->setDelegate(this);
    const int barHeight = GeneralAppSettingsPlist::navigationBarHeight();
    // The form's fields, button and store line whole under the bar; the lower part of the screen stays free
    // for an on-screen keyboard.
    // As wide as the screen allows and as tall as the form needs (a larger screen draws it larger), never
    // cut: the panel's fixed size alone clipped the form's lower rows.
    login->loadViewIfNeeded();
    if (QLayout* own = login->layout())
        own->activate();
    const QSize window = view()->window() ? view()->window()->size() : QSize(1024, 768);
    const int width = std::clamp(window.width() * 500 / 1024, 500, 760);
    const int height = std::max((barHeight == 0 ? 50 : barHeight) + 350, login->minimumSizeHint().height());
    const QSize size(width, std::min(height, window.height() - 240));
    const int free = TopContainerViewController::FreeInset;
    TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        login, false, this, true, size, QMargins(free, free, free, 240));
    return login;
}

void UserStartupRTViewController::cashierProfileTableViewCellDidChangeChashierButtonTapped(
    CashierProfileTableViewCell* cell, XLNButton* button)
{
    Q_UNUSED(cell);
    didAddCashierButtonTapped(button);
}

void UserStartupRTViewController::userLoginViewControllerDidLoginWithAttendance(UserLoginViewController* login,
                                                                                std::shared_ptr<Attendance> attendance)
{
    Q_UNUSED(login);
    checkAndStartShiftForAttendance(attendance);
    // A manager called to a till whose clock is behind confirms it here, as at the start's login.
    if (attendance)
        ClockBehindQuestion::askAfterLoginOf(attendance->iuser(), this);
}

void UserStartupRTViewController::presentCashRegisterContainerWithType(int cashRegisterViewType)
{
    auto* container = newFromXib<CashRegisterContainerViewController>();
    container->setParentVC(this);
    container->setCashRegisterViewType(cashRegisterViewType);
    TopContainerViewController::presentVCWithSizeFromVC(container, TopContainerViewController::Small, this);
}

void UserStartupRTViewController::cashierProfileTableViewCellDidOpenCashRegisterButtonTapped(
    CashierProfileTableViewCell* cell, XLNButton* button)
{
    Q_UNUSED(cell);
    Q_UNUSED(button);
    presentCashRegisterContainerWithType(0);
}

void UserStartupRTViewController::cashierProfileTableViewCellDidCloseCashRegisterButtonTapped(
    CashierProfileTableViewCell* cell, XLNButton* button)
{
    Q_UNUSED(cell);
    Q_UNUSED(button);
    presentCashRegisterContainerWithType(1);
}

void UserStartupRTViewController::showSaveError(const Error& error)
{
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
}
