// A clock set back at a night kiosk, walked with taps and restarts: the cashier is told, cannot finish a sale
// and cannot open the register over a later closing; the manager called to the till confirms the clock at
// his login, hands the till back by the road Sales names, and the cashier sells at once, and again after the
// next start; the cashier calls the manager from the refusal itself, shift and register open.

#include "ClockWalkFixture.h"

#include "core/Globals.h"
#include "core/Language.h"
#include "db/RefusedReads.h"
#include "records/Iuser.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/shared/DocumentClock.h"
#include "transaction/TransactionsObject.h"

namespace {

const QString kClockClockBarcode = QStringLiteral("5201234000018");
const QString kCashier = QStringLiteral("cashier");
const QString kCashierPin = QStringLiteral("1234");

class ClockConfirmWalk : public ClockWalkTest {
protected:
    static QString shown(const QDateTime& moment) { return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }
    static qint64 documents() { return value(QStringLiteral("SELECT COUNT(*) FROM dt")).toLongLong(); }
    static qint64 openings() { return value(QStringLiteral("SELECT COUNT(*) FROM pos_tran_master")).toLongLong(); }
    // The till started at `moment`, the cashier's shift and register opened and a receipt sold in cash.
    void cashierSellsAt(const QDateTime& moment)
    {
        clock = moment;
        start(size());
        login(kCashier, kCashierPin);
        openShiftAndRegister();
        ASSERT_NE(sellInCash(kClockClockBarcode), 0);
    }
};

} // namespace

TEST_F(ClockConfirmWalk, TheManagerConfirmsTheClockAtTheTillAndTheCashierSellsOn)
{
    // 00:40: the cashier's shift and register, and a receipt.
    const QDateTime receipt = QDateTime(QDate(2031, 3, 15), QTime(0, 40));
    ASSERT_NO_FATAL_FAILURE(cashierSellsAt(receipt));
    ASSERT_EQ(documents(), 1);

    // The clock set back 35 minutes, and the next start: the receipt's e-invoice, not sent (no provider here),
    // is said to wait; the cashier is told why nothing is numbered.
    clock = receipt.addSecs(-35 * 60);
    again(kCashier, kCashierPin);
    EXPECT_TRUE(waitingNotice.contains(shown(receipt)) && waitingNotice.contains(shown(clock)))
        << "the start did not say that the e-invoice waits: " << waitingNotice.toStdString();
    const auto told = lastAlert();
    EXPECT_EQ(told.titleKey, QStringLiteral("alertTitleClockBehind"));
    EXPECT_EQ(told.kind, int(AlertControllerMethods::KindOK));
    EXPECT_TRUE(told.message.contains(shown(receipt)) && told.message.contains(shown(clock))) << told.message.toStdString();
    shot(QStringLiteral("clock-behind-told"));
    closeEverySheet();

    // A sale's Done is refused in the same words; nothing is numbered, and the sale is kept.
    SalesContainerViewController* sale = openSales();
    ASSERT_NE(sale, nullptr);
    Taps::scan(kClockClockBarcode);
    Taps::settle();
    EXPECT_EQ(payInCash(), nullptr) << "a sale finished with the clock behind";
    EXPECT_EQ(lastAlert().message, DocumentClock::behindMessage());
    EXPECT_EQ(documents(), 1);
    closeEverySheet();
    ASSERT_TRUE(Taps::tapName(QStringLiteral("salesCloseButton")));
    base = nullptr;
    Taps::settle();
    closeEverySheet();

    // The manager, called to the till, logs in at the next start: he is asked, and answers Yes.
    again(QStringLiteral("manager"), QStringLiteral("admin"));
    const auto asked = lastAlert();
    ASSERT_EQ(asked.titleKey, QStringLiteral("alertTitleClockBehind"));
    ASSERT_EQ(asked.kind, int(AlertControllerMethods::KindQuestion)) << "the manager was not asked";
    EXPECT_EQ(asked.message, DocumentClock::behindMessage(QStringLiteral("alertMessageClockBehindConfirm")));
    shot(QStringLiteral("clock-behind-asked"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    Taps::settle();
    closeEverySheet();
    EXPECT_FALSE(DocumentClock::isNumberingHeld());

    // Sales names the way back to the cashier, and that way leads there.
    ASSERT_EQ(openSales(), nullptr) << "the manager sells in the cashier's shift";
    const QString cashierName = Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(kCashier));
    EXPECT_EQ(lastAlert().message,
              Language::translate(QStringLiteral("alertMessageRegisterOpenByOtherCashier")).arg(cashierName));
    closeEverySheet();
    takeTheTillBack(kCashier, kCashierPin);
    closeEverySheet();

    // The cashier sells at once: the next number, dated by the clock as it is.
    const qint64 second = sellInCash(kClockClockBarcode);
    ASSERT_NE(second, 0) << lastAlert().message.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT seq_nr FROM dt WHERE map = ?"), {second}).toLongLong(),
              value(QStringLiteral("SELECT MIN(seq_nr) FROM dt")).toLongLong() + 1);
    EXPECT_TRUE(value(QStringLiteral("SELECT curdate FROM dt WHERE map = ?"), {second}).toString().startsWith(
        QStringLiteral("2031-03-15 00:05")));

    // The next start, the clock still behind: the confirmation holds, nobody is asked, the cashier sells.
    clock = clock.addSecs(120);
    again(kCashier, kCashierPin);
    EXPECT_NE(lastAlert().titleKey, QStringLiteral("alertTitleClockBehind")) << lastAlert().message.toStdString();
    closeEverySheet();
    EXPECT_NE(sellInCash(kClockClockBarcode), 0) << lastAlert().message.toStdString();
    EXPECT_EQ(documents(), 3);
}

TEST_F(ClockConfirmWalk, TheRegisterOpensOnlyOnAClockPastItsLastClosing)
{
    // 00:40 a receipt, 00:45 the register closed.
    clock = QDateTime(QDate(2031, 3, 15), QTime(0, 40));
    start(size());
    login(kCashier, kCashierPin);
    openShiftAndRegister();
    ASSERT_NE(sellInCash(kClockClockBarcode), 0);
    clock = clock.addSecs(5 * 60);
    const QDateTime closing = clock;
    closeRegister();
    ASSERT_EQ(value(QStringLiteral("SELECT closed FROM pos_tran_master")).toInt(), 1) << "the register did not close";

    // The next start with the clock at 23:55 of the day before: the opening is refused in the guard's words.
    clock = QDateTime(QDate(2031, 3, 14), QTime(23, 55));
    again(kCashier, kCashierPin);
    closeEverySheet();
    const auto openFromBadge = [&] {
        ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
        ASSERT_TRUE(Taps::tapText(QStringLiteral("labelOpenCashRegister")));
        Taps::settle();
    };
    openFromBadge();
    const auto refused = lastAlert();
    EXPECT_EQ(refused.message, DocumentClock::behindMessage()) << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(shown(closing))) << refused.message.toStdString();
    shot(QStringLiteral("clock-behind-opening"));
    EXPECT_EQ(openings(), 1) << "an opening dated before the last closing";
    closeEverySheet();

    // The clock set right: the register opens, dated by it.
    clock = closing.addSecs(10 * 60);
    openFromBadge();
    closeEverySheet();
    EXPECT_EQ(openings(), 2);
    EXPECT_TRUE(value(QStringLiteral("SELECT start FROM pos_tran_master WHERE closed = 0")).toString().startsWith(
        QStringLiteral("2031-03-15 00:55")));
}

TEST_F(ClockConfirmWalk, TheCashierCallsTheManagerFromTheRefusalWithoutClosingAnything)
{
    // 00:40: the cashier's shift and register, and a receipt.
    const QDateTime receipt = QDateTime(QDate(2031, 3, 15), QTime(0, 40));
    ASSERT_NO_FATAL_FAILURE(cashierSellsAt(receipt));

    // The clock set back 35 minutes while the till runs, shift and register open: the sale's Done is refused,
    // and the refusal itself offers the manager's login.
    clock = receipt.addSecs(-35 * 60);
    ASSERT_NE(openSales(), nullptr);
    Taps::scan(kClockClockBarcode);
    Taps::settle();
    EXPECT_EQ(payInCash(), nullptr) << "a sale finished with the clock behind";
    const auto refused = lastAlert();
    EXPECT_EQ(refused.message, DocumentClock::behindMessage());
    EXPECT_EQ(refused.kind, int(AlertControllerMethods::KindOKWithRoad));
    shot(QStringLiteral("clock-behind-refusal"));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonClockManagerLogin")));
    Taps::settle();
    shot(QStringLiteral("clock-behind-manager-login"));

    // The manager logs in there and is asked; Yes releases the till. Nobody's shift or session changed.
    typeInto(QStringLiteral("firstTextField"), QStringLiteral("manager"));
    typeInto(QStringLiteral("secondTextField"), QStringLiteral("admin"));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("actionButton")));
    Taps::settle();
    const auto asked = lastAlert();
    ASSERT_EQ(asked.titleKey, QStringLiteral("alertTitleClockBehind")) << asked.message.toStdString();
    ASSERT_EQ(asked.kind, int(AlertControllerMethods::KindQuestion)) << "the manager was not asked";
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    Taps::settle();
    EXPECT_FALSE(DocumentClock::isNumberingHeld());
    EXPECT_EQ(Globals::sharedSingletonInstance().iuserCode(), kCashier);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM attendance WHERE iuser = 'manager'")).toLongLong(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 0")).toLongLong(), 1);

    // The cashier sells at once.
    closeEverySheet();
    ASSERT_TRUE(Taps::tapName(QStringLiteral("salesCloseButton")));
    base = nullptr;
    Taps::settle();
    closeEverySheet();
    EXPECT_NE(sellInCash(kClockClockBarcode), 0) << lastAlert().message.toStdString();
    EXPECT_EQ(documents(), 2);
}

// The manager logs in with the clock behind while his numbering right cannot be read: he is told that it could
// not be read (not that he lacks it), nothing is confirmed and numbering stays held; once the right reads, his
// next login asks him.
TEST_F(ClockConfirmWalk, TheManagersRightUnreadIsSaidSoAndConfirmsNothing)
{
    const QDateTime receipt = QDateTime(QDate(2031, 3, 15), QTime(0, 40));
    ASSERT_NO_FATAL_FAILURE(cashierSellsAt(receipt));
    clock = receipt.addSecs(-35 * 60);

    RefusedReads::refuse(QStringLiteral("SELECT edit_document_sequence FROM iuser WHERE code"), -1);
    again(QStringLiteral("manager"), QStringLiteral("admin"));
    const int refused = RefusedReads::refusedCount();
    RefusedReads::clear();
    EXPECT_GE(refused, 1);
    const auto told = lastAlert();
    EXPECT_EQ(told.titleKey, QStringLiteral("alertTitleClockBehind"));
    EXPECT_EQ(told.kind, int(AlertControllerMethods::KindOK)) << "asked to confirm without a right read";
    EXPECT_EQ(told.message, Language::translate(QStringLiteral("alertMessageClockConfirmRightUnread")));
    closeEverySheet();
    EXPECT_TRUE(DocumentClock::isNumberingHeld());
    EXPECT_EQ(documents(), 1);

    // Readable again, the manager's next login asks him (the confirmation itself is walked above).
    again(QStringLiteral("manager"), QStringLiteral("admin"));
    EXPECT_EQ(lastAlert().kind, int(AlertControllerMethods::KindQuestion)) << "the manager was not asked";
    closeEverySheet();
}
