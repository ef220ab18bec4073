/*
 * Builds the session that the tests run in, takes it down again, and fills tables with plain SQL
 * so that a test can start from a stored state of its choice. SetUp changes values shared by the
 * whole process, such as the data folder variable and the register code, so each test begins from
 * the same ones. The insert helpers go past the records and their save(), with orNull turning
 * absent values into SQL NULL. NotificationRecorder stands apart: it collects posted notifications
 * for a test to count afterwards.
 */
#include "ShellFixture.h"

#include "support/CoreTestApplication.h"

#include "records/Attendance.h"

#include <QCoreApplication>

namespace {

// An invalid date is bound as NULL, which is how a missing finish or an open-ended period reaches
// the table.
QVariant orNull(const QDateTime& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Just the missing value becomes NULL; 0 is stored as 0.
QVariant orNull(std::optional<qint64> v)
{
    return v ? QVariant(*v) : QVariant();
}

// Empty and null strings both become NULL, so a column filled through this can't hold an empty
// text.
QVariant orNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

} // namespace

// Create the recorder before the action it watches, as earlier posts are not collected. The
// callback keeps this pointer and appends to the list.
NotificationRecorder::NotificationRecorder(const QStringList& names)
{
    for (const QString& n : names)
        NotificationCenter::defaultCenter().addObserver(this, n, [this](const Notification& note) { received << note; });
}

int NotificationRecorder::count(const QString& name) const
{
    return int(std::count_if(received.begin(), received.end(), [&](const Notification& n) { return n.name == name; }));
}

// Searches from the newest back. An invalid result can also mean that the notification had no
// object; count() tells the two apart.
QVariant NotificationRecorder::lastObject(const QString& name) const
{
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
        if (it->name == name)
            return it->object;
    }
    return {};
}

void ShellTest::SetUp()
{
    CoreTestApplication::ensure();
    // Has to be read before the next line overwrites it, as TearDown restores from this copy.
    m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    GlobalsDelegateObject::applyLastSalesmanCode(QString());
    // Created once the data folder and the codes are in place. The delegate gets a raw pointer,
    // while ownership stays with the fixture.
    globals = std::make_unique<GlobalsRetail>();
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());
}

// Also puts multi-user login back on, in case a test switched it off. The variable reads as empty
// both when unset and when set to nothing, so either way it ends up unset.
void ShellTest::TearDown()
{
    globals.reset();
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::setAllowsMultiUserLogin(true);
    if (m_previousDataDir.isEmpty())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
}

void ShellTest::addPayway(const QString& code, int type, const QString& descr)
{
    db.exec("INSERT INTO payway (code, descr, type) VALUES (?, ?, ?)", {code, orNull(descr), type});
}

void ShellTest::addPosPerStore(const QString& store, const QString& cashRegister, int isMain, const QDateTime& from,
                               const QDateTime& to)
{
    db.exec("INSERT INTO pos_per_store (store, cash_register, descr, is_main, fdateactive, tdateactive) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {store, cashRegister, "Register " + cashRegister, isMain, orNull(from), orNull(to)});
}

// The start is written to curdate as well. Finish and closed are independent, which allows an
// opening that is finished but not flagged as closed.
void ShellTest::addOpening(qint64 map, const QString& iuser, const QDateTime& start, const QDateTime& finish,
                           int closed, const QString& store, const QString& cashRegister, const QString& pda)
{
    db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, finish, closed, curdate, "
            "status, has_sign) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)",
            {map, pda, store, cashRegister, iuser, start, orNull(finish), closed, start});
}

// The sign is stored as given and not derived from the type, so a transfer needs -1 from the
// caller.
void ShellTest::addDetail(qint64 map, int line, int type, int sign, double amount, std::optional<qint64> mapCt,
                          const QString& pdaCt)
{
    db.exec("INSERT INTO pos_tran_detail (map, pda, line, type, sign, amount, map_ct, pda_ct) "
            "VALUES (?, 'PDA1', ?, ?, ?, ?, ?, ?)",
            {map, line, type, sign, amount, orNull(mapCt), orNull(pdaCt)});
}

// Both dates are fixed, so rows added here can't be told apart by time.
void ShellTest::addCt(qint64 map, int line, const QString& payway, int sign, double value,
                      std::optional<qint64> mapTranPos, int canceled, const QString& store,
                      const QString& cashRegister, const QString& pda)
{
    db.exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
            "payway_doctype, payway, sign, value, canceled, map_tran_pos) "
            "VALUES (?, ?, ?, ?, ?, 'U1', 1, '2024-05-01 10:00:00.000', '2024-05-01 10:00:00.000', 'PD', ?, ?, ?, ?, ?)",
            {map, pda, line, store, cashRegister, payway, sign, value, canceled, orNull(mapTranPos)});
}

void ShellTest::addCashierAttendance(qint64 map, const QString& iuser, const QDateTime& start, const QString& store)
{
    // The map is bound twice, the second time as attid; no finish is written.
    db.exec("INSERT INTO attendance (map, pda, attid, type, store, iuser, start) VALUES (?, 'PDA1', ?, 2, ?, ?, ?)",
            {map, map, store, iuser, start});
}

void ShellTest::addSalesmanAttendance(qint64 map, const QString& iuser, const QDateTime& start,
                                      const QDateTime& finish)
{
    db.exec("INSERT INTO attendance_salesman (map, pda, store, iuser, start, finish) VALUES (?, 'PDA1', 'S1', ?, ?, ?)",
            {map, iuser, start, orNull(finish)});
}

void ShellTest::addDt(qint64 map, const QString& doccode, std::optional<qint64> seqNr,
                      std::optional<qint64> mapTranPos, const QDateTime& curdate, const QString& cashRegister)
{
    // Values bind by position, and the register comes before the sequence number here, unlike in
    // the parameter list.
    db.exec("INSERT INTO dt (map, pda, store, doccode, cash_register, seq_nr, map_tran_pos, curdate) "
            "VALUES (?, 'PDA1', 'S1', ?, ?, ?, ?, ?)",
            {map, doccode, cashRegister, orNull(seqNr), orNull(mapTranPos), orNull(curdate)});
}
