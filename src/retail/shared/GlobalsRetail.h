#pragma once

#include "app/GlobalsDelegateObject.h"
#include "core/NotificationCenter.h"
#include "db/PersistentRecord.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

class Attendance;
class AttendanceSalesman;
class PosTranMaster;

using AttendanceSalesmanList = QList<std::shared_ptr<AttendanceSalesman>>;

// The retail state of the running till: the device's active register opening, the cashier's attendance,
// the active salesman attendances with the selected salesman and the cashier's own salesman attendance,
// and the last active business date. One instance is installed as the globals delegate at start-up; the
// rest of the module uses the class operations, which reach it through `Globals`. Main thread only.
//
// Notifications carry a record as `std::shared_ptr<PersistentRecord>`, a list as `RecordList`, a date as
// QDateTime; nothing is an invalid QVariant.
class GlobalsRetail : public GlobalsDelegateObject {
    Q_OBJECT
public:
    static inline const QString UpdatePosTranMasterNotif = QStringLiteral("UpdatePosTranMasterNotification");
    static inline const QString UpdateAttendanceSalesmanNotif = QStringLiteral("UpdateAttendanceSalesmanNotification");
    static inline const QString UpdateActiveSalesmanAttendancesArrayNotif =
        QStringLiteral("UpdateActiveSalesmanAttendancesArrayNotification");
    static inline const QString UpdateLastActiveDateNotif = QStringLiteral("UpdateLastActiveDateNotification");
    // Register amounts changed behind the register screens (an unlock, a cancellation, edited payments).
    static inline const QString RefreshCashRegisterNotif = QStringLiteral("refreshCashRegisterNotif");
    // SettingsBundle key of the last active business date.
    static inline const QString LastActiveDateKey = QStringLiteral("LastActiveDate");

    explicit GlobalsRetail(QObject* parent = nullptr);
    ~GlobalsRetail() override;

    // The installed instance; nullptr before start-up installed one.
    static GlobalsRetail* sharedGlobalsRetail();

    // Class operations. Without an installed instance they hold nothing and give nothing.
    static QDateTime lastActiveDate();
    // Stores the date (an invalid one removes it) and posts UpdateLastActiveDateNotif with it.
    static void applyLastActiveDate(const QDateTime& date);
    // The held opening while it is open.
    static std::shared_ptr<PosTranMaster> activePosTranMaster();
    // Holds a copy of the opening (nullptr clears it), posts UpdatePosTranMasterNotif with the copy and
    // empties the customer cache.
    static void applyPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster);
    // An open opening and an open cashier attendance of the logged-in user.
    static bool hasValidPosTranMaster();
    static std::shared_ptr<Attendance> activeCashierAttendance();
    // The active list itself, loaded on first use.
    static AttendanceSalesmanList& activeSalesmanAttendancesArray();
    static void removeActiveSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance);
    // Selects an unfinished attendance (anything else clears the selection); posts
    // UpdateAttendanceSalesmanNotif when the selection changed.
    static void applySalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance);
    // The selected salesman, else the cashier's own, else the remembered last salesman among the active
    // ones, else the first active one; remembers its user as the last salesman.
    static std::shared_ptr<AttendanceSalesman> selectedSalesmanAttendance();
    static std::shared_ptr<AttendanceSalesman> cashierSalesmanAttendance();

    // Host hooks.
    void postInit() override;
    void didApplyAttendanceForFirstLogin(std::shared_ptr<Attendance> attendance, bool firstLogin) override;
    // A first login while the open register cannot be read is refused: taken for "none open", it would let
    // a second opening start beside the one that is.
    bool mayApplyLoginAttendance(const std::shared_ptr<Attendance>& attendance, bool firstLogin, Error* error) override;
    QDateTime activeDate() const override;

    void refreshActiveSalesmanAttendancesAndSelectNewAttendance(bool selectNewAttendance);
    void addActiveSalesmanAttendances(const AttendanceSalesmanList& attendances);
    void removeActiveSalesmanAttendances(const AttendanceSalesmanList& attendances);
    void refreshCashierSalesmanAttendace();
    std::shared_ptr<PosTranMaster> getActivePosTranMaster() const;
    std::shared_ptr<Attendance> getActiveCashierAttendance() const;
    std::shared_ptr<AttendanceSalesman> getSelectedAttendanceSalesman();
    void synchroNotificationCenter(const Notification& notification);

private:
    void holdPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster);
    void selectSalesmanAttendance(const std::shared_ptr<AttendanceSalesman>& attendance);
    AttendanceSalesmanList& activeList();
    void registerSynchroNotifications();

    std::shared_ptr<PosTranMaster> m_posTranMaster;
    // The open register as `mayApplyLoginAttendance` read it, taken by the login's hook that follows.
    std::optional<std::shared_ptr<PosTranMaster>> m_loginOpening;
    std::shared_ptr<Attendance> m_cashierAttendance;
    std::optional<AttendanceSalesmanList> m_activeSalesmanAttendances;
    std::weak_ptr<AttendanceSalesman> m_salesmanAttendance;
    std::weak_ptr<AttendanceSalesman> m_cashierSalesmanAttendace;
};
