// Card charges a kill left behind, walked with taps and the application restarted between the steps: the start
// lists a charge no sale holds until the cashier answers it (Escape answers nothing), and a parked sale that
// holds one is the sale Sales opens on, with a notice that names the charge.

#include "WalkFixture.h"

#include "core/GlobalFormatters.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "retail/checkout/ui/UnbookedCardApprovals.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "transaction/TransactionsObject.h"

namespace {

class CardChargesWalk : public WalkTest {
protected:
    static const QSize& size()
    {
        static const QSize s(1024, 768);
        return s;
    }
    void again()
    {
        restart(size());
        login(QStringLiteral("cashier"), QStringLiteral("1234"));
        Taps::settle();
    }
    // A card payment of 20.99 sent to the terminal for sale `saleMap`, its answer lost in a kill.
    static void leaveUnansweredCharge(qint64 key, qint64 saleMap)
    {
        const QString pda = Globals::sharedSingletonInstance().pda();
        ASSERT_GE(DatabaseConnection::forCurrentThread().execute(
                      QStringLiteral("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, session_number, "
                                     "state, curdate) VALUES (?, ?, ?, ?, '02', 20.99, 77, 0, ?)"),
                      {key, pda, saleMap, pda, QDateTime::currentDateTime()}),
                  1);
    }
    static QString requestStored()
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT state || ':' || IFNULL(settled_as, '') FROM card_request WHERE map = 1"));
        return rows.isEmpty() ? QString() : rows.first().first().toString();
    }
};

} // namespace

TEST_F(CardChargesWalk, AChargeWithoutASaleStaysListedUntilAnsweredAndASaleHoldingOneOpensByItself)
{
    start(size());
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    ASSERT_EQ(Taps::shown<UnbookedCardApprovals>(), nullptr) << "nothing to list on a new device";
    ASSERT_NO_FATAL_FAILURE(leaveUnansweredCharge(1, 9000));

    // The next start lists it; Escape closes the list and answers nothing.
    again();
    UnbookedCardApprovals* list = Taps::shown<UnbookedCardApprovals>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->chargeCount(), 1);
    EXPECT_TRUE(list->chargeLabel(0)->text().contains(GlobalFormatters::currencyFormatter().stringFromNumber(20.99)));
    Taps::pressKey(Qt::Key_Escape, window());
    Taps::settle();
    EXPECT_EQ(Taps::shown<UnbookedCardApprovals>(), nullptr);
    EXPECT_EQ(requestStored(), QStringLiteral("0:"));

    // It is back at the next start; its answer is stored, and the start after lists nothing.
    again();
    list = Taps::shown<UnbookedCardApprovals>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Taps::tap(list->refundedButton(0)));
    Taps::settle();
    EXPECT_EQ(Taps::shown<UnbookedCardApprovals>(), nullptr);
    EXPECT_EQ(requestStored(), QStringLiteral("5:refunded"));
    again();
    EXPECT_EQ(Taps::shown<UnbookedCardApprovals>(), nullptr);

    // A sale with a line, a card payment sent for it, and the till killed.
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    auto* sale = Taps::shown<SalesContainerViewController>();
    ASSERT_NE(sale, nullptr);
    Taps::scan(QStringLiteral("5201234000018"));
    Taps::settle();
    ASSERT_TRUE(sale->tranObject() && sale->tranObject()->dt());
    ASSERT_EQ(sale->tranObject()->totalTransactionItems(), 1);
    const qint64 saleMap = *sale->tranObject()->dt()->map();
    ASSERT_NO_FATAL_FAILURE(leaveUnansweredCharge(2, saleMap));
    again();
    EXPECT_EQ(Taps::shown<UnbookedCardApprovals>(), nullptr) << "its sale is kept: it asks there";

    // Sales opens on that sale, not an empty one, and says why.
    ASSERT_TRUE(Taps::tapText(mainTiles().first()));
    sale = Taps::shown<SalesContainerViewController>();
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(sale->tranObject() && sale->tranObject()->dt());
    EXPECT_EQ(*sale->tranObject()->dt()->map(), saleMap);
    EXPECT_EQ(sale->tranObject()->totalTransactionItems(), 1);
    EXPECT_TRUE(lastAlert().message.contains(GlobalFormatters::currencyFormatter().stringFromNumber(20.99)))
        << lastAlert().message.toStdString();
}
