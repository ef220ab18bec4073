// A sale's running number is its own only once it is finished: an open sale's header sheet shows none, and
// a parked sale is named at the register's closing by its time, lines and total, never by the number it
// showed while open (which the next finished sale takes). Walked with taps, restarted before the closing.

#include "WalkFixture.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "support/FitCheck.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QApplication>
#include <QLineEdit>

namespace {

struct ParkedCase {
    QString language;
    QSize size;
    friend void PrintTo(const ParkedCase& c, std::ostream* os)
    {
        *os << c.language.toStdString() << " " << c.size.width() << "x" << c.size.height();
    }
};

class ParkedNameWalk : public WalkTest, public ::testing::WithParamInterface<ParkedCase> {
protected:
    void begin()
    {
        start(GetParam().size);
        Language::setCurrentLanguage(GetParam().language);
    }
    static SalesContainerViewController* saleOnScreen() { return Taps::shown<SalesContainerViewController>(); }
    // The texts of the visible fields of the sheet on top.
    static QStringList fieldTexts()
    {
        QStringList out;
        if (TopContainerViewController* sheet = Taps::topSheet()) {
            for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
                if (field->isVisible())
                    out << field->text();
            }
        }
        return out;
    }
    QString tag() const
    {
        return GetParam().language + QLatin1Char('-') + QString::number(GetParam().size.width());
    }
};

} // namespace

TEST_P(ParkedNameWalk, AnOpenSaleShowsNoNumberAndAParkedOneIsNamedByTimeLinesAndTotal)
{
    begin();
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    openShiftAndRegister();
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());

    // The header sheet of an open sale: the number rows say when the number comes.
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    base = Taps::topSheet();
    Taps::scan(QStringLiteral("5201234000018"));
    SalesContainerViewController* sale = saleOnScreen();
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(sale->tranObject() && sale->tranObject()->dt());
    const auto header = sale->tranObject()->dt();
    const QString heldNumber = header->tradecode();
    ASSERT_FALSE(heldNumber.isEmpty()) << "the sale holds a number in memory";
    const double total = header->totalvalue().value_or(0.0);
    ASSERT_GT(total, 0.0);
    ASSERT_TRUE(Taps::tapName(QStringLiteral("masterInfoButton")));
    ASSERT_NE(Taps::topSheet(), base.data());
    const QStringList fields = fieldTexts();
    shot(QStringLiteral("parked-header-") + tag());
    EXPECT_FALSE(fields.contains(heldNumber)) << fields.join(QLatin1String(" | ")).toStdString();
    EXPECT_FALSE(fields.contains(QString::number(header->seq_nr().value_or(-1))));
    EXPECT_EQ(fields.count(Language::translate(QStringLiteral("labelNumberGivenOnCompletion"))), 2)
        << fields.join(QLatin1String(" | ")).toStdString();
    EXPECT_EQ(FitCheck::clippedTexts(Taps::topSheet()), QStringList());
    closeEverySheet();

    // Left by Escape: parked.
    Taps::pressKey(Qt::Key_Escape, window());
    base = nullptr;
    closeEverySheet();

    // The next start: closing the register names the parked sale it deletes.
    restart(GetParam().size);
    Language::setCurrentLanguage(GetParam().language);
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCashRegister")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelCloseCashRegister")));
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    const auto alert = alerts.last();
    shot(QStringLiteral("parked-closing-") + tag());
    ASSERT_EQ(alert.titleKey, QStringLiteral("alertTitleCloseRegisterParkedSales"));
    EXPECT_FALSE(alert.message.contains(heldNumber)) << alert.message.toStdString();
    EXPECT_FALSE(alert.message.contains(header->doccode() + QLatin1Char(' '))) << alert.message.toStdString();
    const QString time = GlobalFormatters::displayTimeFormatter().stringFromDate(header->curdate());
    const QString name = time + QStringLiteral(" · ")
        + Language::translate(QStringLiteral("labelParkedSaleOneLine")).arg(1) + QStringLiteral(" · ")
        + GlobalFormatters::currencyFormatter().stringFromNumber(total);
    EXPECT_TRUE(alert.message.contains(name)) << alert.message.toStdString() << " / " << name.toStdString();
    if (QWidget* sheet = Taps::topSheet()) {
        EXPECT_EQ(FitCheck::unreadableOrCut(sheet), QStringList());
    }
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    closeEverySheet();
}

INSTANTIATE_TEST_SUITE_P(
    EveryLanguageAndSize, ParkedNameWalk,
    ::testing::Values(ParkedCase{QStringLiteral("el"), QSize(1024, 768)}, ParkedCase{QStringLiteral("en"), QSize(1024, 768)},
                      ParkedCase{QStringLiteral("el"), QSize(1920, 1080)},
                      ParkedCase{QStringLiteral("en"), QSize(1920, 1080)}),
    [](const ::testing::TestParamInfo<ParkedCase>& info) {
        return info.param.language.toStdString() + "_" + std::to_string(info.param.size.width());
    });
