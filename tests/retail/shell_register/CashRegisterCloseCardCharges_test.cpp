// Closing the register deletes the parked sales: the card charges they hold are named in the question, and once
// the sales are gone the charges are listed for an answer at once, not first at the next start.

#include "CashRegisterScreenFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/checkout/ui/UnbookedCardApprovals.h"
#include "retail/shared/GlobalsRetail.h"
#include "ui/AlertControllerMethods.h"

namespace {

constexpr qint64 kChargesOpening = 100;

class CashRegisterCloseCardCharges : public CashRegisterScreenTest {
protected:
    void SetUp() override
    {
        CashRegisterScreenTest::SetUp();
        RegisterSettings settings;
        settings.closeDoctype = QString(); // closes without the transfer's menu
        addRegisterSettings(settings);
        addActiveOpening(kChargesOpening, QDateTime::currentDateTime().addSecs(-2 * 3600));
        addCt(500, 1, "OPEN", "01", 1, 30.0, kChargesOpening);
        addDetail(kChargesOpening, 1, 1, 1, 130.0, 500);
    }
    // A charge for parked sale `sale`: approved by the terminal, or sent without an answer (after a kill).
    void holdCharge(qint64 sale, bool approved, double amount, qint64 key)
    {
        db->exec(QStringLiteral("INSERT INTO %1 (map, pda, dt_map, dt_pda, payway, amount, state, curdate) "
                                "VALUES (?, 'PDA1', ?, 'PDA1', '10', ?, 0, '2026-12-16 10:41:00')")
                     .arg(approved ? QStringLiteral("card_approval") : QStringLiteral("card_request")),
                 {key, sale, amount});
    }
    static QString chargeLine(double amount, bool approved)
    {
        return CardChargesOfSale::describe({{amount, QStringLiteral("10"), approved}});
    }
};

} // namespace

TEST_F(CashRegisterCloseCardCharges, TheQuestionNamesEachChargeAndTheyAreListedRightAfter)
{
    addParkedSale(900);
    addParkedSale(901);
    addParkedSale(902);
    holdCharge(900, true, 10.00, 1);
    holdCharge(901, false, 20.99, 2);
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);

    vc->didCashRegisterActionButtonTapped(nullptr);
    ASSERT_EQ(alertTitles(), Strings{"alertTitleCloseRegisterParkedSales"});
    const QString question = AlertControllerMethods::visibleAlerts().first().message;
    for (const auto& [amount, approved] : {std::pair{10.00, true}, std::pair{20.99, false}})
        EXPECT_TRUE(question.contains(chargeLine(amount, approved))) << question.toStdString();
    EXPECT_TRUE(question.contains(Language::translate("alertMessageCloseRegisterWithCardCharges").section('\n', 0, 0)))
        << question.toStdString();
    // The longer question reads whole in both languages and sizes.
    EXPECT_EQ(FitCheck::notWholeInEveryLanguageAndSize(window.get(), QStringLiteral("closing-card-charges"),
                                                       [&]() -> QWidget* {
                                                           while (AlertControllerMethods::answerTopAlert(
                                                               AlertControllerMethods::ActionNo))
                                                               GuiTestApplication::processEvents();
                                                           vc->didCashRegisterActionButtonTapped(nullptr);
                                                           GuiTestApplication::processEvents();
                                                           return Taps::topSheet();
                                                       }),
              QStringList());
    // Cancel keeps the sales, their charges and the register as they were; nothing is listed.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo);
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 3);
    EXPECT_EQ(presented<UnbookedCardApprovals>(), nullptr);

    vc->didCashRegisterActionButtonTapped(nullptr);
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE map = ? AND closed = 1", {kChargesOpening}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    // Both charges, each with its answers, as the start lists them.
    auto* list = presented<UnbookedCardApprovals>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->chargeCount(), 2);
    QStringList listed;
    for (int i = 0; i < list->chargeCount(); ++i) {
        listed << list->chargeLabel(i)->text();
        EXPECT_NE(list->enteredByHandButton(i), nullptr);
    }
    EXPECT_TRUE(listed.join('\n').contains(GlobalFormatters::currencyFormatter().stringFromNumber(10.00)));
    EXPECT_TRUE(listed.join('\n').contains(GlobalFormatters::currencyFormatter().stringFromNumber(20.99)));
}

// Parked sales without a charge: the question and the closing are as they were, and no list follows.
TEST_F(CashRegisterCloseCardCharges, WithoutChargesNothingIsListed)
{
    addParkedSale(900);
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    vc->didCashRegisterActionButtonTapped(nullptr);
    ASSERT_EQ(alertTitles(), Strings{"alertTitleCloseRegisterParkedSales"});
    EXPECT_FALSE(AlertControllerMethods::visibleAlerts().first().message.contains(
        Language::translate("alertMessageCloseRegisterWithCardCharges").section('\n', 0, 0)));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    EXPECT_EQ(presented<UnbookedCardApprovals>(), nullptr);
}
