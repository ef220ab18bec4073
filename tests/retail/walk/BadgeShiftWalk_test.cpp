// A manager who logs in through the badge ("Change cashier") gets a shift of his own. The road walked with
// taps, the application restarted between its steps: the cashier who logs in next is told whose shift it
// is without hearing of an open register, the manager logs in through the same sheet and ends his shift,
// and the cashier then starts her own shift and opens the register.

#include "WalkFixture.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "records/Iuser.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/startup/CashierProfileTableViewCell.h"
#include "support/FitCheck.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"

#include <QApplication>
#include <QLabel>

namespace {

struct BadgeCase {
    QString language;
    QSize size;
    friend void PrintTo(const BadgeCase& c, std::ostream* os)
    {
        *os << c.language.toStdString() << " " << c.size.width() << "x" << c.size.height();
    }
};

class BadgeShiftWalk : public WalkTest, public ::testing::WithParamInterface<BadgeCase> {
protected:
    void begin()
    {
        start(GetParam().size);
        Language::setCurrentLanguage(GetParam().language);
    }
    void again()
    {
        restart(GetParam().size);
        Language::setCurrentLanguage(GetParam().language);
    }
    // The open cashier shifts of a user, and all his shifts, as stored.
    static qint64 count(const QString& sql, const QString& user)
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql, {user});
        return rows.isEmpty() || rows.first().isEmpty() ? -1 : rows.first().first().toLongLong();
    }
    static qint64 openShifts(const QString& user)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM attendance WHERE iuser = ? AND attid IS NOT NULL "
                                    "AND finish IS NULL"),
                     user);
    }
    static qint64 endedShifts(const QString& user)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM attendance WHERE iuser = ? AND finish IS NOT NULL"), user);
    }
    QString tag() const
    {
        return GetParam().language + QLatin1Char('-') + QString::number(GetParam().size.width());
    }
};

} // namespace

TEST_P(BadgeShiftWalk, TheManagersShiftFromTheBadgeEndsByHisOwnHandAndFreesTheTill)
{
    const QString manager = QStringLiteral("manager");
    const QString cashier = QStringLiteral("cashier");

    // The cashier logs in; the manager logs in over her through the badge to visit the settings.
    begin();
    login(cashier, QStringLiteral("1234"));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("labelChangeCashier")));
    login(manager, QStringLiteral("admin"));
    closeEverySheet();
    ASSERT_EQ(openShifts(manager), 1) << "his login through the badge started his shift";

    // The next start: the cashier logs in on the start screen. The register is closed and is called so.
    again();
    login(cashier, QStringLiteral("1234"));
    const QString closed = Language::translate(QStringLiteral("statusRegisterClosed"));
    EXPECT_EQ(registerState(), closed);
    const QString managerName = Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(manager));
    // Sales say whose shift holds the till and the way to end it, not "open the register", which she cannot.
    const QStringList tiles = mainTiles();
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_TRUE(Taps::tapText(tiles.first()));
    EXPECT_EQ(lastAlert().message, Language::translate(QStringLiteral("alertMessageSalesOtherUserShift")).arg(managerName));
    closeEverySheet();
    ASSERT_TRUE(Taps::tapName(QStringLiteral("usersButton")));
    CashierProfileTableViewCell* registerRow = cashierRow(false);
    ASSERT_NE(registerRow, nullptr);
    ASSERT_FALSE(registerRow->cashierActionButton()->isEnabled()) << "the shift is the manager's";
    ASSERT_TRUE(Taps::tap(registerRow->cashierActionButton()));
    auto alert = lastAlert();
    shot(QStringLiteral("badge-shift-other-user-") + tag());
    EXPECT_EQ(alert.titleKey, QStringLiteral("alertTitleOtherUserShift"));
    EXPECT_EQ(alert.message,
              Language::translate(QStringLiteral("alertMessageOtherUserShiftRegisterClosed")).arg(managerName));
    EXPECT_FALSE(alert.message.contains(Language::translate(QStringLiteral("alertMessageOtherCashierShift"))
                                            .section(QLatin1String("%1"), 0, 0)))
        << "a closed register called open";
    if (QWidget* sheet = Taps::topSheet()) {
        EXPECT_EQ(FitCheck::unreadableOrCut(sheet), QStringList());
    }
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    Taps::settle();

    // Yes: the manager logs in through the sheet and ends his shift with one tap.
    login(manager, QStringLiteral("admin"));
    Taps::settle();
    CashierProfileTableViewCell* shiftRow = cashierRow(true);
    ASSERT_NE(shiftRow, nullptr);
    ASSERT_EQ(shiftRow->cellType(), CashierProfileTableViewCell::EndShift);
    ASSERT_TRUE(shiftRow->cashierActionButton()->isEnabled()) << "his own shift";
    ASSERT_TRUE(Taps::tap(shiftRow->cashierActionButton()));
    Taps::settle();
    EXPECT_EQ(openShifts(manager), 0) << "End shift did nothing";
    EXPECT_EQ(endedShifts(manager), 1);
    closeEverySheet();

    // The next start: the cashier starts her shift and opens the register.
    again();
    login(cashier, QStringLiteral("1234"));
    EXPECT_EQ(registerState(), closed);
    openShiftAndRegister();
    EXPECT_EQ(openShifts(cashier), 1);
    EXPECT_TRUE(GlobalsRetail::hasValidPosTranMaster()) << "the till is the cashier's again";
    EXPECT_EQ(registerState(), Language::translate(QStringLiteral("statusRegisterOpen")));
}

INSTANTIATE_TEST_SUITE_P(
    EveryLanguageAndSize, BadgeShiftWalk,
    ::testing::Values(BadgeCase{QStringLiteral("el"), QSize(1024, 768)}, BadgeCase{QStringLiteral("en"), QSize(1024, 768)},
                      BadgeCase{QStringLiteral("el"), QSize(1920, 1080)},
                      BadgeCase{QStringLiteral("en"), QSize(1920, 1080)}),
    [](const ::testing::TestParamInfo<BadgeCase>& info) {
        return info.param.language.toStdString() + "_" + std::to_string(info.param.size.width());
    });
