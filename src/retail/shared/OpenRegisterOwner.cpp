/*
 * Compares the user of the active cashier shift with the logged-in user and gives the shift user's
 * name when they differ. One function answers while the register is open, the other while it is
 * not; both read the session state of GlobalsRetail and leave the comparison to one helper.
 */
#include "retail/shared/OpenRegisterOwner.h"

#include "app/GlobalsDelegateObject.h"
#include "records/Attendance.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

namespace {

// The name of the user of `cashier`'s shift when that is not the logged-in user; empty otherwise.
QString otherUserName(const std::shared_ptr<Attendance>& cashier)
{
    // With no current attendance the comparison is skipped, so the shift's user counts as another
    // user.
    const auto current = GlobalsDelegateObject::currentAttendance();
    if (current && current->iuser() == cashier->iuser())
        return QString();
    const QString name = Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(cashier->iuser()));
    // A user without a readable name is shown by code, since an empty text would mean that there
    // is no other user.
    return name.isEmpty() ? cashier->iuser() : name;
}

} // namespace

QString otherCashierNameOfOpenRegister()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    const auto cashier = GlobalsRetail::activeCashierAttendance();
    if (!opening || !opening->isOpened() || !cashier || GlobalsRetail::hasValidPosTranMaster())
        return QString();
    return otherUserName(cashier);
}

QString otherUserNameOfOpenShift()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    const auto cashier = GlobalsRetail::activeCashierAttendance();
    if ((opening && opening->isOpened()) || !cashier)
        return QString();
    return otherUserName(cashier);
}
