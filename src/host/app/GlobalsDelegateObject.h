#pragma once

#include "core/Error.h"
#include "core/Globals.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class Attendance;

// The base of the module's globals delegate. The host keeps here what belongs to the session rather than
// to one screen: the logged-in user's attendance, the device's cash register, the last salesman, the
// PIN lock switch and the working date. Class operations reach this state from anywhere; the hooks let
// the installed delegate (one per process, `installGlobalsDelegate`) react to logins.
class GlobalsDelegateObject : public QObject {
    Q_OBJECT
public:
    // Posted whenever the current attendance (and so the current user) changes.
    static inline const QString UpdateCurrentUserNotif = Globals::UpdateCurrentUserNotif;
    // SettingsBundle keys.
    static inline const QString CashRegisterCodeKey = QStringLiteral("CashRegisterCode");
    static inline const QString LastSalesmanCodeKey = QStringLiteral("LastSalesmanCode");
    // Whether the device locks behind the PIN screen (read at start by the application; on for a
    // device that started from the demo data).
    static inline const QString PinSecurityActiveKey = QStringLiteral("PinSecurityActive");

    explicit GlobalsDelegateObject(QObject* parent = nullptr);
    // An installed delegate uninstalls itself, so `Globals` never holds a dangling one.
    ~GlobalsDelegateObject() override;

    // Hooks. `postInit` runs once, when the delegate is installed.
    virtual void postInit() {}
    // After the host made a login's attendance current: `firstLogin` for the login at start-up.
    virtual void didApplyAttendanceForFirstLogin(std::shared_ptr<Attendance> attendance, bool firstLogin);
    // Before a login's attendance is stored: false, with why, refuses the login and nothing is written.
    virtual bool mayApplyLoginAttendance(const std::shared_ptr<Attendance>& attendance, bool firstLogin, Error* error);
    // The working date the delegate keeps; an invalid date when it keeps none.
    virtual QDateTime activeDate() const { return QDateTime(); }

    // Runs `postInit` and makes the delegate the one of `Globals`.
    static void installGlobalsDelegate(GlobalsDelegateObject* delegate);

    // The logged-in user's attendance; nullptr before a login.
    static std::shared_ptr<Attendance> currentAttendance();
    // Makes an attendance current (nullptr: none). A given one also sets the session's user and store
    // in `Globals` and is told to the delegate as a later login (`didApplyAttendanceForFirstLogin`
    // with false); then UpdateCurrentUserNotif is posted.
    static void applyCurrentAttendance(std::shared_ptr<Attendance> attendance);
    // The completion of a login: as `applyCurrentAttendance`, but the delegate hears the given flag.
    static void applyLoginAttendance(std::shared_ptr<Attendance> attendance, bool firstLogin);
    // Drops the attendance when it is the current one (nullptr: whichever is current). With `refresh`
    // UpdateCurrentUserNotif is posted; without, the change is silent.
    static void removeAttendanceAndRefreshCurrent(const std::shared_ptr<Attendance>& attendance, bool refresh);

    // Whether idle time and a return to the foreground lock the till behind the PIN screen.
    static bool isPinSecurityActive();
    static void setPinSecurityActive(bool active);
    // Whether several users may be logged in at once (the login screens read it).
    static bool allowsMultiUserLogin();
    static void setAllowsMultiUserLogin(bool allows);

    // The device's cash register, kept in the settings (key "CashRegisterCode"); an empty code
    // removes it. Effective at once for every later call.
    static QString cashRegisterCode();
    static void applyCashRegisterCode(const QString& code);
    // The user code of the last selected salesman, kept in the settings (key "LastSalesmanCode").
    static QString lastSalemanCode();
    static void applyLastSalesmanCode(const QString& code);

    // The working date: the installed delegate's `activeDate` when it gives a valid one, else now.
    static QDateTime activeStartDate();

private:
    static void makeCurrent(std::shared_ptr<Attendance> attendance, bool tellDelegate, bool firstLogin);
};
