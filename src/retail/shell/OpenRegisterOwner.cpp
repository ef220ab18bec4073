/*
 * Names the user who holds the register or the shift when that is not the current user; an empty
 * text means there is nobody to name. The two functions split on the opening: the first needs it
 * open, the second needs it closed or absent, so for one state at most one gives a name.
 */
#include "retail/shell/OpenRegisterOwner.h"

#include "app/GlobalsDelegateObject.h"
#include "records/Attendance.h"
#include "records/Iuser.h"
#include "retail/shell/GlobalsRetail.h"
#include "retail/shell/PosTranMaster.h"

QString otherCashierNameOfOpenRegister()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    const auto cashier = GlobalsRetail::activeCashierAttendance();
    // A valid opening, as GlobalsRetail judges it, also means there is no other cashier to name.
    if (!opening || !opening->isOpened() || !cashier || GlobalsRetail::hasValidPosTranMaster())
        return QString();
    const auto current = GlobalsDelegateObject::currentAttendance();
    // With no current attendance the comparison is skipped and the cashier is named.
    if (current && current->iuser() == cashier->iuser())
        return QString();
    const QString name = Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(cashier->iuser()));
    // The user's code stands in when there is no description, so the caller does not take a
    // missing description for no other cashier.
    return name.isEmpty() ? cashier->iuser() : name;
}

QString otherUserNameOfOpenShift()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    const auto cashier = GlobalsRetail::activeCashierAttendance();
    // Here the cashier's attendance is still there although no opening is open.
    if ((opening && opening->isOpened()) || !cashier)
        return QString();
    const auto current = GlobalsDelegateObject::currentAttendance();
    if (current && current->iuser() == cashier->iuser())
        return QString();
    const QString name = Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(cashier->iuser()));
    return name.isEmpty() ? cashier->iuser() : name;
}
