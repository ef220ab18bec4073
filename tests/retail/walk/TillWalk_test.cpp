// Two users on one till and the ways a cashier leaves a sale, walked with taps and keys: the manager
// logged in while the cashier's register is open sees it open and whose it is, is told why its buttons are
// faded and finds the way back to the cashier's login; a sale left by Home or Escape is parked and said so;
// Escape with the totals open closes only them; an empty sale at shutdown leaves nothing parked.

#include "WalkFixture.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Pt.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QApplication>
#include <QLabel>

namespace {

const QSize kSize(1024, 768);

class TillWalk : public WalkTest, public ::testing::WithParamInterface<QString> {
protected:
    void begin()
    {
        start(kSize);
        Language::setCurrentLanguage(GetParam());
    }
    static qint64 count(const QString& sql)
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
        return rows.isEmpty() || rows.first().isEmpty() ? -1 : rows.first().first().toLongLong();
    }
    static int saleItems()
    {
        auto* sale = Taps::shown<SalesContainerViewController>();
        return sale && sale->tranObject() ? int(sale->tranObject()->totalTransactionItems()) : -1;
    }
};

} // namespace

TEST_P(TillWalk, TheManagerSeesTheCashiersRegisterOpenAndFindsTheWayBackToTheCashier)
{
    begin();
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    ASSERT_TRUE(GlobalsRetail::hasValidPosTranMaster());
    EXPECT_EQ(registerState(), Language::translate(QStringLiteral("statusRegisterOpen")));

    // The next morning the manager logs in first.
    restart(kSize);
    Language::setCurrentLanguage(GetParam());
    login(QStringLiteral("manager"), QStringLiteral("admin"));
    ASSERT_NE(Taps::findByName(QStringLiteral("menuContainerView")), nullptr);
    const QString state = registerState();
    EXPECT_NE(state, Language::translate(QStringLiteral("statusRegisterClosed"))) << "the register is open";
    const QString openBy = Language::translate(QStringLiteral("statusRegisterOpenBy")).section(QLatin1String("%1"), 0, 0);
    ASSERT_TRUE(state.startsWith(openBy)) << state.toStdString();
    const QString cashier = state.mid(openBy.size());
    EXPECT_FALSE(cashier.isEmpty());

    // Sales: refused with whose register it is and what to do.
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    auto alert = lastAlert();
    EXPECT_EQ(alert.message, Language::translate(QStringLiteral("alertMessageRegisterOpenByOtherCashier")).arg(cashier));
    shot(QStringLiteral("till-manager-sales-") + GetParam());
    closeEverySheet();

    // The badge: the cashier's rows are faded, and a tap on them says why and offers the login.
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    CashierProfileTableViewCell* registerRow = cashierRow(false);
    ASSERT_NE(registerRow, nullptr);
    EXPECT_EQ(registerRow->cellType(), CashierProfileTableViewCell::CloseCashRegister) << "shown as open";
    ASSERT_FALSE(registerRow->cashierActionButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(registerRow->cashierActionButton()));
    alert = lastAlert();
    ASSERT_EQ(alert.titleKey, QStringLiteral("alertTitleOtherCashierShift"));
    shot(QStringLiteral("till-manager-register-") + GetParam());
    EXPECT_FALSE(alert.message.contains(QStringLiteral("%1")));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    Taps::settle();

    // The login sheet: the cashier logs in again and sells on the register.
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    closeEverySheet();
    EXPECT_TRUE(GlobalsRetail::hasValidPosTranMaster()) << "the cashier is back on the register";
    EXPECT_EQ(registerState(), Language::translate(QStringLiteral("statusRegisterOpen")));
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    EXPECT_NE(Taps::findByName(QStringLiteral("itemSearchField")), nullptr) << "the sale screen opens";
}

// The manager logs in on the cashier's till by the faded register's question: her shift is not his, so
// nothing in it changes. After a restart her salesmen are the ones she chose, the one she chose still
// chosen, and her next line is his.
TEST_P(TillWalk, AManagersLoginBesideTheCashiersShiftLeavesHerSalesmen)
{
    begin();
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    // She works with Nikos.
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("addSalesmanButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("Nikos Georgiou")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDone")));
    Taps::settle();
    closeEverySheet();
    // Each salesman entry as user:open, in the order of the users.
    const auto salesmen = [] {
        QStringList out;
        EXPECT_TRUE(DatabaseConnection::forCurrentThread().forEachRow(
            QStringLiteral("SELECT iuser, finish IS NULL FROM attendance_salesman ORDER BY iuser, map"), {},
            [&](const QVariantList& row) { out << row.at(0).toString() + (row.at(1).toBool() ? ":open" : ":closed"); }));
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const std::string hers = "salesman:open";
    ASSERT_EQ(salesmen(), hers);

    // The manager, on the same till, logs in by "Cash register" -> "Yes, log in as another user".
    restart(kSize);
    Language::setCurrentLanguage(GetParam());
    login(QStringLiteral("manager"), QStringLiteral("admin"));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    CashierProfileTableViewCell* registerRow = cashierRow(false);
    ASSERT_NE(registerRow, nullptr);
    ASSERT_TRUE(Taps::tap(registerRow->cashierActionButton()));
    ASSERT_EQ(lastAlert().titleKey, QStringLiteral("alertTitleOtherCashierShift"));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    Taps::settle();
    login(QStringLiteral("manager"), QStringLiteral("admin"));
    closeEverySheet();
    EXPECT_EQ(salesmen(), hers) << "the manager's login changed her salesmen";

    // The next start: she logs in and scans; the line is Nikos's.
    restart(kSize);
    Language::setCurrentLanguage(GetParam());
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    EXPECT_EQ(salesmen(), hers);
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    base = Taps::topSheet();
    Taps::scan(QStringLiteral("5201234000018"));
    ASSERT_EQ(saleItems(), 1);
    auto* sale = Taps::shown<SalesContainerViewController>();
    ASSERT_TRUE(sale && sale->tranObject() && !sale->tranObject()->ptModelsArray().isEmpty());
    EXPECT_EQ(sale->tranObject()->ptModelsArray().first()->salesman().toStdString(), "salesman");
    EXPECT_EQ(salesmen(), hers);
}

TEST_P(TillWalk, EndShiftWhileTheRegisterIsOpenSaysWhy)
{
    begin();
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    CashierProfileTableViewCell* shiftRow = cashierRow(true);
    ASSERT_NE(shiftRow, nullptr);
    ASSERT_FALSE(shiftRow->cashierActionButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(shiftRow->cashierActionButton()));
    const auto alert = lastAlert();
    EXPECT_EQ(alert.messageKey, QStringLiteral("alertMessageEndShiftRegisterOpen"));
    EXPECT_EQ(alert.message, Language::translate(alert.messageKey));
    closeEverySheet();
}

TEST_P(TillWalk, LeavingASale)
{
    begin();
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    const QString parkedSql = QStringLiteral("SELECT COUNT(*) FROM dt_temp");

    // Escape with the totals open closes the totals only.
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    base = Taps::topSheet();
    Taps::scan(QStringLiteral("5201234000018"));
    ASSERT_EQ(saleItems(), 1);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("summaryButton")));
    QWidget* totals = Taps::findByName(QStringLiteral("summaryContainerControllerView"));
    ASSERT_NE(totals, nullptr);
    Taps::pressKey(Qt::Key_Escape, window());
    EXPECT_FALSE(totals->isVisible()) << "the totals stayed open";
    EXPECT_EQ(saleItems(), 1) << "the sale screen stayed";

    // Escape again leaves the sale: it is parked, and the main screen says so.
    for (const bool byHome : {false, true}) {
        SCOPED_TRACE(byHome ? "Home" : "Escape");
        if (byHome) {
            ASSERT_TRUE(Taps::tapText(tiles.first()));
            base = Taps::topSheet();
            Taps::scan(QStringLiteral("5201234000018"));
            Taps::scan(QStringLiteral("5201234000018"));
            ASSERT_TRUE(Taps::tapName(QStringLiteral("salesCloseButton")));
        } else {
            Taps::pressKey(Qt::Key_Escape, window());
        }
        base = nullptr;
        EXPECT_EQ(Taps::shown<SalesContainerViewController>(), nullptr) << "the sale screen went";
        const auto alert = lastAlert();
        EXPECT_EQ(alert.titleKey, QStringLiteral("alertTitleSaleParked"));
        EXPECT_FALSE(alert.message.contains(QStringLiteral("%1")));
        closeEverySheet();
    }
    EXPECT_EQ(count(parkedSql), 2) << "both sales are parked";

    // An empty sale on screen when the application ends leaves nothing parked.
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    ASSERT_NE(Taps::shown<SalesContainerViewController>(), nullptr);
    EXPECT_EQ(count(parkedSql), 3) << "the open sale's own document";
    restart(kSize);
    EXPECT_EQ(count(parkedSql), 2) << "an empty sale was left among the parked";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TillWalk, ::testing::Values(QStringLiteral("el"), QStringLiteral("en")),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });
