// The card charges plugged into the application: the module's registration and the test programs'
// application objects both plug them in, and a program may register the module more than once.

#include "support/GuiTestApplication.h"
#include "support/ScreenTest.h"

#include "retail/checkout/CardCharges.h"
#include "retail/checkout/ui/CardChargesModule.h"
#include "ui/AlertControllerMethods.h"

namespace {

class CardChargesModuleTest : public ScreenTest {};

TEST_F(CardChargesModuleTest, PluggedInAgainTheOwnersWordShowsOnce)
{
    CardChargesModule::install();
    CardChargesModule::install();
    const QString word = QStringLiteral("The terminal approved 12,99 after the sale was paid in cash.");
    emit CardCharges::shared().toldCashier(word);
    GuiTestApplication::processEvents();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, word);
}

} // namespace
