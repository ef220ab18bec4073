// The ways a cashier leaves a sale, walked with taps and keys: a sale left by Home or Escape is parked and
// said so; Escape with the totals open closes only them; an empty sale at shutdown leaves nothing parked.

#include "WalkFixture.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "retail/sale/SalesContainerViewController.h"
#include "retail/shell/GlobalsRetail.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QApplication>
#include <QLabel>

namespace {

const QSize kSize(1024, 768);

template <class T>
T* shownOne()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* w : top->findChildren<T*>()) {
            if (w->isVisible())
                return w;
        }
    }
    return nullptr;
}

class TillWalk : public WalkTest, public ::testing::WithParamInterface<QString> {
protected:
    void begin()
    {
        start(kSize);
        Language::setCurrentLanguage(GetParam());
    }
    static AlertControllerMethods::VisibleAlert lastAlert()
    {
        const auto alerts = AlertControllerMethods::visibleAlerts();
        return alerts.isEmpty() ? AlertControllerMethods::VisibleAlert{} : alerts.last();
    }
    static QString registerState()
    {
        auto* label = qobject_cast<QLabel*>(Taps::findByName(QStringLiteral("statusRegisterStateLabel")));
        return label ? label->text() : QString();
    }
    static CashierProfileTableViewCell* cashierRow(bool shift)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* row : top->findChildren<CashierProfileTableViewCell*>()) {
                if (row->isVisible() && row->isShiftRow() == shift)
                    return row;
            }
        }
        return nullptr;
    }
    static qint64 count(const QString& sql)
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
        return rows.isEmpty() || rows.first().isEmpty() ? -1 : rows.first().first().toLongLong();
    }
    static int saleItems()
    {
        auto* sale = shownOne<SalesContainerViewController>();
        return sale && sale->tranObject() ? int(sale->tranObject()->totalTransactionItems()) : -1;
    }
};

} // namespace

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
        EXPECT_EQ(shownOne<SalesContainerViewController>(), nullptr) << "the sale screen went";
        const auto alert = lastAlert();
        EXPECT_EQ(alert.titleKey, QStringLiteral("alertTitleSaleParked"));
        EXPECT_FALSE(alert.message.contains(QStringLiteral("%1")));
        closeEverySheet();
    }
    EXPECT_EQ(count(parkedSql), 2) << "both sales are parked";

    // An empty sale on screen when the application ends leaves nothing parked.
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    ASSERT_NE(shownOne<SalesContainerViewController>(), nullptr);
    EXPECT_EQ(count(parkedSql), 3) << "the open sale's own document";
    restart(kSize);
    EXPECT_EQ(count(parkedSql), 2) << "an empty sale was left among the parked";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TillWalk, ::testing::Values(QStringLiteral("el"), QStringLiteral("en")),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });
