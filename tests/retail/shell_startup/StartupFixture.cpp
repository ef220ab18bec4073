/*
 * Puts the start-up screen's tests on a known database state and lets them reach what the screen
 * shows. The helpers write rows straight into SQLite and, where the program would know of them,
 * hand the result on to the globals, so a test normally adds users, attendances and registers
 * first and shows the screen last. The screen is kept in a member that the row and tile lookups
 * read, so these yield nothing until it has been shown.
 */
#include "StartupFixture.h"

#include "app/GlobalsDelegateObject.h"
#include "records/Attendance.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "retail/shell/startup/SalesmanCollectionViewCell.h"
#include "retail/shell/startup/UserStartupRTViewController.h"

void StartupTest::SetUp()
{
    // The base fixture goes first, because the inserts below already use db.
    RetailScreenTest::SetUp();
    db->exec(QStringLiteral("INSERT INTO store (code, descr) VALUES ('S1', 'Κεντρικό')"));
    const QDateTime now = QDateTime::currentDateTime();
    // The register is active from a year ago to a year ahead, so the current time lies well inside
    // the range whatever day the tests run.
    db->exec(QStringLiteral("INSERT INTO pos_per_store (store, cash_register, descr, is_main, fdateactive, "
                            "tdateactive, close_cr_req_sign) VALUES ('S1', 'CR1', 'Ταμείο 1', 1, ?, ?, 0)"),
             {now.addYears(-1), now.addYears(1)});
}

void StartupTest::addUser(const QString& code, const UserFlags& flags, const QString& descr)
{
    // An empty descr falls back to the code, so the user still has a name to show.
    db->exec(QStringLiteral("INSERT INTO iuser (code, descr, type, cashier, salesman) VALUES (?, ?, ?, ?, ?)"),
             {code, descr.isEmpty() ? code : descr, flags.type, flags.cashier ? 1 : 0, flags.salesman ? 1 : 0});
    db->exec(QStringLiteral("INSERT INTO userstore (iuser, store) VALUES (?, 'S1')"), {code});
}

std::shared_ptr<Attendance> StartupTest::addStartedAttendance(qint64 map, const QString& iuser, const QDateTime& finish)
{
    // The map also serves as attid, which marks the shift as a stored one. It started an hour ago,
    // and an invalid finish is bound as NULL, which leaves it open.
    db->exec(QStringLiteral("INSERT INTO attendance (map, pda, attid, type, store, iuser, start, finish) "
                            "VALUES (?, 'PDA1', ?, 2, 'S1', ?, ?, ?)"),
             {map, map, iuser, QDateTime::currentDateTime().addSecs(-3600),
              finish.isValid() ? QVariant(finish) : QVariant()});
    return Attendance::loadWithKey({map, QStringLiteral("PDA1")});
}

std::shared_ptr<Attendance> StartupTest::loginAttendance(const QString& iuser)
{
    auto attendance = Attendance::initWithDefaultValues();
    attendance->setIuser(iuser);
    attendance->setStore(QStringLiteral("S1"));
    return attendance;
}

void StartupTest::makeCurrent(const std::shared_ptr<Attendance>& attendance)
{
    GlobalsDelegateObject::applyCurrentAttendance(attendance);
}

void StartupTest::openRegister(qint64 map, const QString& iuser)
{
    const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
    db->exec(QStringLiteral("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, "
                            "curdate, status, has_sign) VALUES (?, 'PDA1', 'S1', 'CR1', ?, ?, 0, ?, 1, 0)"),
             {map, iuser, start, start});
    // The opening is looked up by the key just inserted, so the row has to be written first.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(map, QStringLiteral("PDA1")).value());
}

void StartupTest::addSalesmanAttendance(qint64 map, const QString& iuser, const QString& pda,
                                        std::optional<int> changeAllowed)
{
    // The start depends on the map: map 20 starts 580 seconds ago, map 21 starts 579 seconds ago.
    // Maps with different last two digits therefore have a definite order in time.
    db->exec(QStringLiteral("INSERT INTO attendance_salesman (map, pda, store, iuser, start, change_allowed) "
                            "VALUES (?, ?, 'S1', ?, ?, ?)"),
             {map, pda, iuser, QDateTime::currentDateTime().addSecs(-600 + map % 100),
              changeAllowed ? QVariant(*changeAllowed) : QVariant()});
    // As synchronisation tells the globals of attendances stored elsewhere.
    globals->refreshActiveSalesmanAttendancesAndSelectNewAttendance(false);
}

void StartupTest::failUpdatesOf(const QString& table)
{
    // One arg() call fills both %1 markers. The trigger fires per row, so an update that matches
    // no row still succeeds.
    db->exec(QStringLiteral("CREATE TRIGGER fail_update_%1 BEFORE UPDATE ON %1 BEGIN "
                            "SELECT RAISE(ABORT, 'database is locked'); END").arg(table));
}

void StartupTest::failInsertsInto(const QString& table)
{
    // Rows the test needs in this table must be added beforehand, since the fixture's own inserts
    // would fail too.
    db->exec(QStringLiteral("CREATE TRIGGER fail_insert_%1 BEFORE INSERT ON %1 BEGIN "
                            "SELECT RAISE(ABORT, 'database is locked'); END").arg(table));
}

UserStartupRTViewController* StartupTest::showScreen()
{
    screen = newFromXib<UserStartupRTViewController>();
    TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::Small, window.get());
    GuiTestApplication::processEvents();
    return screen;
}

CashierProfileTableViewCell* StartupTest::cashierRow(int row) const
{
    return screen ? qobject_cast<CashierProfileTableViewCell*>(
                        screen->cashierAttendanceTableView()->cellForRowAtIndexPath({0, row}))
                  : nullptr;
}

QList<SalesmanCollectionViewCell*> StartupTest::salesmanTiles() const
{
    QList<SalesmanCollectionViewCell*> tiles;
    if (!screen)
        return tiles;
    // Tiles scrolled out of view are not among the visible cells, so the count covers what is on
    // display.
    for (XLNCollectionViewCell* cell : screen->salesmanCollectionView()->visibleCells()) {
        if (auto* tile = qobject_cast<SalesmanCollectionViewCell*>(cell))
            tiles << tile;
    }
    return tiles;
}
