#pragma once

#include "support/RetailScreenTest.h"

#include "core/NotificationCenter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class Attendance;
class CashierProfileTableViewCell;
class SalesmanCollectionViewCell;
class UserStartupRTViewController;

// Counts the notifications of some names.
class NotificationRecorder : public QObject {
public:
    explicit NotificationRecorder(const QStringList& names)
    {
        for (const QString& name : names)
            NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification& n) { received << n.name; });
    }
    int count(const QString& name) const { return static_cast<int>(received.count(name)); }
    QStringList received;
};

// A logged-in till (RetailScreenTest) whose store "S1" has its main register "CR1"; the start-up screen is
// shown in a popup over the window.
class StartupTest : public RetailScreenTest {
protected:
    void SetUp() override;

    struct UserFlags {
        int type = 2;
        bool cashier = true;
        bool salesman = false;
    };
    void addUser(const QString& code, const UserFlags& flags, const QString& descr = {});
    // A cashier shift stored as started (open unless finished).
    std::shared_ptr<Attendance> addStartedAttendance(qint64 map, const QString& iuser, const QDateTime& finish = {});
    // An attendance of a login, not stored: no attid yet.
    static std::shared_ptr<Attendance> loginAttendance(const QString& iuser);
    // Makes the attendance the session's current one, as the host does after a login.
    static void makeCurrent(const std::shared_ptr<Attendance>& attendance);
    // An open register opening of the device, held by the globals as the active one.
    void openRegister(qint64 map, const QString& iuser);
    // A stored salesman attendance, reloaded into the globals' active list.
    void addSalesmanAttendance(qint64 map, const QString& iuser, const QString& pda = QStringLiteral("PDA1"),
                               std::optional<int> changeAllowed = 1);
    // Every later update of the table fails in SQLite (as a locked or full database would).
    void failUpdatesOf(const QString& table);
    void failInsertsInto(const QString& table);

    UserStartupRTViewController* showScreen();
    CashierProfileTableViewCell* cashierRow(int row) const;
    QList<SalesmanCollectionViewCell*> salesmanTiles() const;

    QPointer<UserStartupRTViewController> screen;
};
