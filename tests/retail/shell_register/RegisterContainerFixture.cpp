/*
 * Stores the rows and shows the screens that the register container tests start from. SetUp stores
 * the shop's fixed rows; a test then adds its settings and an opening, shows a container and leads
 * it to the resume. Both ways to the resume call the container just as its register screen would,
 * through one shared helper, and pending events are processed before a screen is handed back.
 */
#include "RegisterContainerFixture.h"

#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashRegisterViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/TopContainerViewController.h"

RegisterNotificationLog::RegisterNotificationLog(const QStringList& names)
{
    for (const QString& n : names)
        NotificationCenter::defaultCenter().addObserver(this, n, [this](const Notification& note) {
            // The constructor's parameter hides the member of the same name and is not captured,
            // so this-> is needed to reach the log.
            this->names << note.name;
        });
}

void RegisterContainerTest::SetUp()
{
    // The base class goes first, so the inserts below work on the database it has prepared.
    RetailScreenTest::SetUp();
    db->exec("INSERT INTO store (code, descr) VALUES ('S1', 'Main store')");
    db->exec("INSERT INTO iuser (code, descr, type, cashier) VALUES ('U1', 'Maria', 2, 1)");
    db->exec("INSERT INTO payway (code, descr, type) VALUES ('01', 'Cash', 1), ('CARD', 'Visa', 2)");
}

void RegisterContainerTest::setRegisterSettings(std::optional<double> initialValue, int closeCrReqSign,
                                                const QString& passKey)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The row's dates run from a year ago to a year ahead, so the tests fall inside them. A
    // missing initial value or an empty pass key is stored as NULL, which stays distinct from an
    // initial value of 0.
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, is_main, fdateactive, tdateactive, "
             "initial_value, close_cr_req_sign, reopen_cr_passkey, close_cr_payway_doctype, close_cr_payway, "
             "close_cr_to_cash_register) VALUES ('S1', 'CR1', 'Front desk', 1, ?, ?, ?, ?, ?, 'TRF', '01', 'CR2')",
             {now.addYears(-1), now.addYears(1), initialValue ? QVariant(*initialValue) : QVariant(), closeCrReqSign,
              RegisterRows::orNull(passKey)});
}

std::shared_ptr<PosTranMaster> RegisterContainerTest::loadOpening(qint64 map)
{
    // The device is the one under which RegisterRows stores each opening.
    return PosTranMaster::initWithMapAndPda(map, QStringLiteral("PDA1")).value();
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
    // The parent and the type are set before the container is presented, so they are in place when
    // it first shows.
    container->setParentVC(parentVC);
    container->setCashRegisterViewType(type);
    TopContainerViewController::presentVCWithSizeFromVC(container, TopContainerViewController::Small, window.get());
    GuiTestApplication::processEvents();
    return container;
}

namespace {

// The container's resume after its register screen, holding the opening, told it what `tell` tells.
template <class Tell>
CashierResumeViewController* resumeAfter(CashRegisterContainerViewController* container,
                                         const std::shared_ptr<PosTranMaster>& opening, Tell tell)
{
    CashRegisterViewController* registerVC = container->cashRegisterViewController();
    // There is no register screen when the container already shows a resume; the caller then gets
    // null.
    if (!registerVC)
        return nullptr;
    // The opening must be set first, because the container's calls made by tell carry the register
    // screen but no opening.
    registerVC->setPosTranMaster(opening);
    tell(registerVC);
    GuiTestApplication::processEvents();
    return container->cashierResumeViewController();
}

} // namespace

CashierResumeViewController* RegisterContainerTest::showResumeAfterClose(CashRegisterContainerViewController* container,
                                                                         const std::shared_ptr<PosTranMaster>& opening)
{
    // True stands for a closing just saved; with false no resume would follow.
    return resumeAfter(container, opening, [container](CashRegisterViewController* registerVC) {
        container->cashRegisterViewControllerShouldLoadCashierResumeVC(registerVC, true);
    });
}

CashierResumeViewController* RegisterContainerTest::showPastClosing(CashRegisterContainerViewController* container,
                                                                    const std::shared_ptr<PosTranMaster>& opening,
                                                                    bool unlockButton)
{
    return resumeAfter(container, opening, [container, unlockButton](CashRegisterViewController* registerVC) {
        container->cashRegisterViewControllerLoadCashierResumeWithUnlockButton(registerVC, unlockButton);
    });
}

QDateTime RegisterContainerTest::today(int hour, int minute)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}
