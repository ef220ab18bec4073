/*
 * Sets up and takes down the surroundings the retail screens need, and writes the rows that tests
 * seed them with. Much of that state is reached through static calls and outlives a test, so SetUp
 * and TearDown both clear the login. The two can also be called in turn inside one test, which
 * gives each row of a table a new database, window and globals. The helpers write plain SQL, so
 * seeding belongs before the screen or login that reads it.
 */
#include "ShellUiFixture.h"

#include "app/GlobalsDelegateObject.h"
#include "core/PasswordDigest.h"
#include "db/DatabaseConnection.h"
#include "retail/shell/ui/AppStartupRTViewController.h"
#include "retail/shell/ui/RetailModule.h"
#include "sync/RemoteSetupIpad.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

namespace {

// Turns an empty string into SQL NULL, so a test can leave a description out.
QVariant orNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

// The application must exist before the first QWidget, and the database before anything that reads
// it. PIN security starts inactive, so a test that wants the idle lock turns it on itself.
void ShellUiTest::SetUp()
{
    GuiTestApplication::ensure();
    db = std::make_unique<TempDatabase>();
    window = std::make_unique<QWidget>();
    window->resize(1024, 768);
    window->show();
    TopContainerViewController::setMainWindow(window.get());
    registerRetailModule();
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    GlobalsDelegateObject::setPinSecurityActive(false);
    globals = std::make_unique<GlobalsRetail>();
    // Only a raw pointer is passed; the fixture keeps ownership.
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());
}

// Works from the outside in: alerts, screens, window, globals, and the database last, so nothing
// is left standing on something already destroyed.
void ShellUiTest::TearDown()
{
    for (AlertControllerMethods* a : AlertControllerMethods::visibleAlertObjects())
        a->dismissWithoutAnswer();
    AlertControllerMethods::setDefaultDelegate(nullptr);
    AppStartupRTViewController::setTerminationHandler({});
    // Deleted before the window, which is its parent and would otherwise delete it first and leave
    // this pointer dangling. Setting it to nullptr makes a second TearDown harmless.
    delete startup;
    startup = nullptr;
    TopContainerViewController::setMainWindow(nullptr);
    window.reset();
    GuiTestApplication::processEvents();
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    globals.reset();
    db.reset();
}

// A missing type is stored as NULL, the password only as its digest, and each user is marked as a
// cashier.
void ShellUiTest::addUser(const QString& code, std::optional<int> type, const QString& password, const QString& descr)
{
    db->exec(QStringLiteral("INSERT INTO iuser (code, descr, type, cashier, password) VALUES (?, ?, ?, 1, ?)"),
             {code, orNull(descr), type ? QVariant(*type) : QVariant(), PasswordDigest::make(password)});
}

void ShellUiTest::addStore(const QString& code, const QString& descr, std::optional<int> reqPassIuser)
{
    db->exec(QStringLiteral("INSERT INTO store (code, descr, req_pass_iuser) VALUES (?, ?, ?)"),
             {code, orNull(descr), reqPassIuser ? QVariant(*reqPassIuser) : QVariant()});
}

void ShellUiTest::addUserStore(const QString& iuser, const QString& store)
{
    db->exec(QStringLiteral("INSERT INTO userstore (iuser, store) VALUES (?, ?)"), {iuser, store});
}

void ShellUiTest::addRegister(const QString& store, const QString& cashRegister, const QString& descr)
{
    const QDateTime now = QDateTime::currentDateTime();
    db->exec(QStringLiteral("INSERT INTO pos_per_store (store, cash_register, descr, is_main, fdateactive, "
                            "tdateactive) VALUES (?, ?, ?, 1, ?, ?)"),
             {store, cashRegister, descr, now.addYears(-1), now.addYears(1)});
}

void ShellUiTest::addPinPolicy(const QString& store, const QString& iuser)
{
    db->exec(QStringLiteral("INSERT INTO iuser_pin_policy (store, iuser) VALUES (?, ?)"), {store, iuser});
}

// The shift began an hour ago in S1 and map also serves as attid, so each call needs its own map.
void ShellUiTest::addCashierAttendance(qint64 map, const QString& iuser)
{
    db->exec(QStringLiteral("INSERT INTO attendance (map, pda, attid, type, store, iuser, start) "
                            "VALUES (?, 'PDA1', ?, 2, 'S1', ?, ?)"),
             {map, map, iuser, QDateTime::currentDateTime().addSecs(-3600)});
}

// An opening that is not closed, on the register CR1 that SetUp makes current. It is separate from
// the attendance, so a test adds both when it needs both.
void ShellUiTest::addOpening(qint64 map, const QString& iuser)
{
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    db->exec(QStringLiteral("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, "
                            "curdate, status, has_sign) VALUES (?, 'PDA1', 'S1', 'CR1', ?, ?, 0, ?, 1, 0)"),
             {map, iuser, start, start});
}

void ShellUiTest::markDeviceInitialised()
{
    Error error;
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(RemoteSetupIpad::markInitializationCompleted(DatabaseConnection::forCurrentThread(),
                                                             QStringLiteral("PDA1"), QString(), &error))
        << error.detail().toStdString();
}

// Overwrites the startup pointer, so a test that wants a second start-up screen deletes the first
// one beforehand. The new screen also becomes the default alert delegate.
AppStartupRTViewController* ShellUiTest::showStartup()
{
    startup = newFromXib<AppStartupRTViewController>();
    startup->setParent(window.get());
    startup->setGeometry(window->rect());
    startup->show();
    AlertControllerMethods::setDefaultDelegate(startup);
    GuiTestApplication::processEvents();
    return startup;
}
