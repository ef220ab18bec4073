#include "RegisterContainerFixture.h"

#include "app/GlobalsDelegateObject.h"
#include "retail/shell/PosTranMaster.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashRegisterViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

namespace {

QVariant nullable(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

QVariant nullable(std::optional<qint64> v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant nullable(std::optional<int> v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

RegisterNotificationLog::RegisterNotificationLog(const QStringList& names)
{
    for (const QString& n : names)
        NotificationCenter::defaultCenter().addObserver(this, n, [this](const Notification& note) {
            this->names << note.name;
        });
}

void RegisterContainerTest::SetUp()
{
    GuiTestApplication::ensure();
    db = std::make_unique<TempDatabase>();
    m_previousDataDir = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", db->dir().toUtf8());
    window = std::make_unique<QWidget>();
    window->resize(1024, 768);
    window->show();
    TopContainerViewController::setMainWindow(window.get());
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    globals = std::make_unique<GlobalsRetail>();
    GlobalsDelegateObject::installGlobalsDelegate(globals.get());
    GlobalsRetail::applyLastActiveDate(QDateTime());

    db->exec("INSERT INTO store (code, descr) VALUES ('S1', 'Main store')");
    db->exec("INSERT INTO iuser (code, descr, type, cashier) VALUES ('U1', 'Maria', 2, 1)");
    db->exec("INSERT INTO payway (code, descr, type) VALUES ('01', 'Cash', 1), ('CARD', 'Visa', 2)");
}

void RegisterContainerTest::TearDown()
{
    for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
        alert->dismissWithoutAnswer();
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
    TopContainerViewController::setMainWindow(nullptr);
    window.reset();
    GuiTestApplication::processEvents();
    GlobalsRetail::applyLastActiveDate(QDateTime());
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    globals.reset();
    db.reset();
    if (m_previousDataDir.isEmpty())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", m_previousDataDir);
}

void RegisterContainerTest::setRegisterSettings(std::optional<double> initialValue, int closeCrReqSign,
                                                const QString& passKey)
{
    const QDateTime now = QDateTime::currentDateTime();
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, is_main, fdateactive, tdateactive, "
             "initial_value, close_cr_req_sign, reopen_cr_passkey, close_cr_payway_doctype, close_cr_payway, "
             "close_cr_to_cash_register) VALUES ('S1', 'CR1', 'Front desk', 1, ?, ?, ?, ?, ?, 'TRF', '01', 'CR2')",
             {now.addYears(-1), now.addYears(1), initialValue ? QVariant(*initialValue) : QVariant(), closeCrReqSign,
              nullable(passKey)});
}

void RegisterContainerTest::addOpening(qint64 map, const QDateTime& start, const QDateTime& finish, int closed,
                                       std::optional<int> status, std::optional<int> hasSign, const QString& store,
                                       const QString& notes)
{
    db->exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, finish, closed, curdate, "
             "status, has_sign, notes) VALUES (?, 'PDA1', ?, 'CR1', 'U1', ?, ?, ?, ?, ?, ?, ?)",
             {map, store, start, finish.isValid() ? QVariant(finish) : QVariant(), closed, start, nullable(status),
              nullable(hasSign), nullable(notes)});
}

void RegisterContainerTest::addDetail(qint64 map, int line, int type, int sign, double amount,
                                      std::optional<qint64> mapCt)
{
    db->exec("INSERT INTO pos_tran_detail (map, pda, line, type, sign, amount, map_ct, pda_ct) "
             "VALUES (?, 'PDA1', ?, ?, ?, ?, ?, ?)",
             {map, line, type, sign, amount, nullable(mapCt), mapCt ? QVariant("PDA1") : QVariant()});
}

void RegisterContainerTest::addCt(qint64 map, int line, const QString& payway, int sign, double value,
                                  std::optional<qint64> mapTranPos, const QString& cashRegister)
{
    db->exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
             "payway_doctype, payway, sign, value, canceled, map_tran_pos) "
             "VALUES (?, 'PDA1', ?, 'S1', ?, 'U1', 1, ?, ?, 'PD', ?, ?, ?, 0, ?)",
             {map, line, cashRegister, QDateTime::currentDateTime(), QDateTime::currentDateTime(), payway, sign,
              value, nullable(mapTranPos)});
}

void RegisterContainerTest::addSignature(qint64 map)
{
    db->exec("INSERT INTO pos_tran_master_signature (map, pda, signature) VALUES (?, 'PDA1', ?)",
             {map, QByteArray("PNG")});
}

std::shared_ptr<PosTranMaster> RegisterContainerTest::loadOpening(qint64 map)
{
    return PosTranMaster::initWithMapAndPda(map, QStringLiteral("PDA1"));
}

void RegisterContainerTest::addClosedOpeningWithTransfer(const QDateTime& start, const QDateTime& finish)
{
    addOpening(OpeningMap, start, finish);
    // The opening: 130 stated, its payment row tied to the opening-amount line.
    addCt(7001, 1, "01", 1, 130, OpeningMap);
    addDetail(OpeningMap, 1, 1, 1, 130, 7001);
    // Sales of the opening.
    addCt(7101, 1, "01", 1, 100, OpeningMap);
    addCt(7102, 1, "01", 1, 80, OpeningMap);
    addCt(7103, 1, "CARD", 1, 45.5, OpeningMap);
    // The closing: the counted cash, the transfer line and its two payment rows.
    addDetail(OpeningMap, 2, 2, 1, 180);
    addCt(7201, 1, "01", -1, 210, OpeningMap);
    addCt(7201, 2, "01", 1, 210, OpeningMap, "CR2");
    addDetail(OpeningMap, 3, 3, -1, 210, 7201);
}

CashRegisterContainerViewController* RegisterContainerTest::showContainer(int type, XLNViewController* parentVC)
{
    auto* container = newFromXib<CashRegisterContainerViewController>();
    container->setParentVC(parentVC);
    container->setCashRegisterViewType(type);
    TopContainerViewController::presentVCWithSizeFromVC(container, TopContainerViewController::Small, window.get());
    GuiTestApplication::processEvents();
    return container;
}

CashierResumeViewController* RegisterContainerTest::showResumeAfterClose(CashRegisterContainerViewController* container,
                                                                         const std::shared_ptr<PosTranMaster>& opening)
{
    CashRegisterViewController* registerVC = container->cashRegisterViewController();
    if (!registerVC)
        return nullptr;
    registerVC->setPosTranMaster(opening);
    container->cashRegisterViewControllerShouldLoadCashierResumeVC(registerVC, true);
    GuiTestApplication::processEvents();
    return container->cashierResumeViewController();
}

CashierResumeViewController* RegisterContainerTest::showPastClosing(CashRegisterContainerViewController* container,
                                                                    const std::shared_ptr<PosTranMaster>& opening,
                                                                    bool unlockButton)
{
    CashRegisterViewController* registerVC = container->cashRegisterViewController();
    if (!registerVC)
        return nullptr;
    registerVC->setPosTranMaster(opening);
    container->cashRegisterViewControllerLoadCashierResumeWithUnlockButton(registerVC, unlockButton);
    GuiTestApplication::processEvents();
    return container->cashierResumeViewController();
}

QDateTime RegisterContainerTest::today(int hour, int minute)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}
