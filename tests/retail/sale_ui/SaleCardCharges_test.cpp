// A sale that holds a card charge (approved by the terminal, or sent without an answer) is never out of the
// cashier's sight: discarding it names the charge, after a kill the sale screen opens it by itself and names
// it, and the parked list marks it.

#include "SaleScreenFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"
#include "retail/history/RetailTransactionsObject.h"
#include "retail/history/ui/TransactionsHistoryTableViewCell.h"
#include "retail/sale/ParkedSaleName.h"
#include "retail/sale/SaleHeldMoney.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"

namespace {

class SaleCardChargeTest : public SaleScreenTest {
protected:
    void SetUp() override
    {
        SaleScreenTest::SetUp();
        db->exec("INSERT INTO payway (code, descr, type) VALUES ('CARD', 'Visa', 2)");
    }

    // The charge of `amount` for sale `saleMap`: an approval waiting for it, or a request sent without an answer.
    void holdCharge(qint64 saleMap, bool approved, qint64 key = 1, double amount = 10.99)
    {
        db->exec(QStringLiteral("INSERT INTO %1 (map, pda, dt_map, dt_pda, payway, amount, state, curdate) "
                                "VALUES (?, 'PDA1', ?, 'PDA1', 'CARD', ?, 0, '2026-12-16 10:41:00')")
                     .arg(approved ? QStringLiteral("card_approval") : QStringLiteral("card_request")),
                 {key, saleMap, amount});
    }

    static QString charge(bool approved, double amount = 10.99)
    {
        return Language::translate(QStringLiteral("messageCardChargeOfSaleLine"))
            .arg(GlobalFormatters::currencyFormatter().stringFromNumber(amount), QStringLiteral("Visa"),
                 Language::translate(approved ? QStringLiteral("labelCardChargeApproved")
                                              : QStringLiteral("labelCardChargeUnanswered")));
    }

    // A sale of one item parked on the screen; its key.
    qint64 parkOneSale(const QString& barcode)
    {
        scan(barcode);
        const qint64 map = *screen->tranObject()->dt()->map();
        screen->parkCurrentTransaction();
        settle();
        return map;
    }

    static QString lastAlert()
    {
        const auto alerts = AlertControllerMethods::visibleAlerts();
        return alerts.isEmpty() ? QString() : alerts.last().message;
    }
};

} // namespace

TEST_F(SaleCardChargeTest, DiscardingASaleThatHoldsACardChargeNamesIt)
{
    for (const bool approved : {true, false}) {
        SCOPED_TRACE(approved);
        openFromMenu();
        scan(QStringLiteral("5200000000011"));
        const qint64 map = *screen->tranObject()->dt()->map();
        holdCharge(map, approved, approved ? 1 : 2);
        screen->discardChangesWithAlert(true);
        settle();
        ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
        EXPECT_TRUE(lastAlert().contains(charge(approved))) << lastAlert().toStdString();
        EXPECT_TRUE(lastAlert().startsWith(Language::translate(QStringLiteral("alertMessageSalesDiscardChanges"))));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
        settle();
        EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ?", {map}), 1);
        // Yes deletes it; the charge is then the start's to list.
        screen->discardChangesWithAlert(true);
        settle();
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
        settle();
        EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ?", {map}), 0);
        EXPECT_EQ(approved ? CardApproval::fetchUnbooked().value().size() : CardRequest::fetchUnanswered(true).value().size(), 1);
        screen.reset();
    }
    // A sale without one asks as it always did.
    openFromMenu();
    scan(QStringLiteral("5200000000011"));
    screen->discardChangesWithAlert(true);
    settle();
    EXPECT_EQ(lastAlert(), Language::translate(QStringLiteral("alertMessageSalesDiscardChanges")));
}

// Killed while a parked sale held a charge sent without an answer: the next time the sale screen opens, that
// sale is on it (not an empty one, not another parked sale) and a notice names the charge; the parked list
// marks it, and only it.
TEST_F(SaleCardChargeTest, AfterAKillTheSaleHoldingACardChargeOpensByItselfAndIsMarked)
{
    openFromMenu();
    const qint64 plain = parkOneSale(QStringLiteral("5200000000028"));
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("5200000000011"));
    const qint64 charged = *screen->tranObject()->dt()->map();
    holdCharge(charged, false);
    // The kill: the screen and its sale objects vanish; the sale stays as it was kept.
    screen.reset();
    settle();

    openFromMenu();
    ASSERT_TRUE(screen->tranObject() && screen->tranObject()->dt());
    EXPECT_EQ(*screen->tranObject()->dt()->map(), charged);
    EXPECT_EQ(screen->tranObject()->totalTransactionItems(), 2);
    EXPECT_TRUE(lastAlert().contains(charge(false))) << lastAlert().toStdString();
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    settle();

    // Leaving it for Home keeps it parked, and the notice names the charge again.
    screen->didCloseButtonTapped(nullptr);
    settle();
    EXPECT_TRUE(lastAlert().contains(charge(false))) << lastAlert().toStdString();
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

    const auto statusOf = [](qint64 map) {
        RetailTransactionsObject row;
        row.map = map;
        row.pda = QStringLiteral("PDA1");
        row.status = 0;
        auto* cell = newFromXib<TransactionsHistoryTableViewCell>();
        cell->setModelObject(QVariant::fromValue(row));
        cell->updateUI();
        const QString text = cell->statusLabel()->text();
        delete cell;
        return text;
    };
    EXPECT_EQ(statusOf(charged), Language::translate(QStringLiteral("labelParkedWithCardCharge")));
    EXPECT_NE(statusOf(plain), Language::translate(QStringLiteral("labelParkedWithCardCharge")));

    // Once the charge is answered (the terminal approved it and the sale booked it), an empty sale opens.
    db->exec("UPDATE card_request SET state = 1");
    screen.reset();
    openFromMenu();
    EXPECT_EQ(screen->tranObject()->totalTransactionItems(), 0);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
}

// Killed with two parked sales holding charges (an older one with 15.00 approved, the one on screen with 18.99
// sent without an answer) beside a plain one: the next start opens the one the kill left on screen and names
// both charges, each with its sale, so that neither stays out of sight.
TEST_F(SaleCardChargeTest, AfterAKillEveryParkedSaleHoldingACardChargeIsNamed)
{
    openFromMenu();
    const qint64 older = parkOneSale(QStringLiteral("5200000000028"));
    holdCharge(older, true, 1, 15.00);
    parkOneSale(QStringLiteral("5200000000011"));
    scan(QStringLiteral("5200000000011"));
    scan(QStringLiteral("5200000000028"));
    const qint64 onScreen = *screen->tranObject()->dt()->map();
    holdCharge(onScreen, false, 2, 18.99);
    // The kill: the screen and its sale objects vanish, the application objects are made again.
    screen.reset();
    settle();

    openFromMenu();
    ASSERT_TRUE(screen->tranObject() && screen->tranObject()->dt());
    EXPECT_EQ(*screen->tranObject()->dt()->map(), onScreen);
    EXPECT_EQ(screen->tranObject()->totalTransactionItems(), 2);
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    const QString told = lastAlert();
    EXPECT_TRUE(told.contains(charge(false, 18.99))) << told.toStdString();
    EXPECT_TRUE(told.contains(charge(true, 15.00))) << told.toStdString();
    // The older sale is named as the parked list names it, so that it can be found there.
    const auto olderHeader = DtTemp::loadWithMapAndPda(older, QStringLiteral("PDA1"));
    ASSERT_TRUE(olderHeader);
    EXPECT_TRUE(told.contains(ParkedSaleName::nameOf(*olderHeader))) << told.toStdString();
    EXPECT_LT(told.indexOf(charge(false, 18.99)), told.indexOf(charge(true, 15.00))) << "the sale on screen first";
}

// The notice naming the sale on screen and the other parked sale with their charges reads whole over the sale
// in both languages and sizes.
TEST_F(SaleCardChargeTest, TheNoticeOfParkedSalesWithChargesReadsWhole)
{
    openFromMenu();
    holdCharge(parkOneSale(QStringLiteral("5200000000028")), true, 1, 15.00);
    scan(QStringLiteral("5200000000011"));
    holdCharge(*screen->tranObject()->dt()->map(), false, 2, 18.99);
    screen->parkCurrentTransaction();
    settle();
    screen.reset();
    settle();
    openFromMenu();
    EXPECT_EQ(FitCheck::notWholeInEveryLanguageAndSize(screen.get(), QStringLiteral("sale-parked-card-charges"),
                                                       [&]() -> QWidget* {
                                                           while (AlertControllerMethods::answerTopAlert(
                                                               AlertControllerMethods::ActionOK))
                                                               settle();
                                                           // As the next start after a kill tells it.
                                                           EXPECT_TRUE(SaleHeldMoney::installed().openParkedSaleHoldingMoney(*screen));
                                                           settle();
                                                           return Taps::topSheet();
                                                       }),
              QStringList());
}
