// The register's ✕ is faded while a closing waits for its signature: a tap on it says why.

#include "RegisterContainerFixture.h"

#include "support/Taps.h"

#include "core/Language.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/AlertControllerMethods.h"

TEST_F(RegisterContainerTest, TheFadedCloseOfAClosingThatWaitsForItsSignatureSaysWhy)
{
    setRegisterSettings(100.0, 1);
    addOpening(OpeningMap, today(8), today(9));
    addDetail(OpeningMap, 1, 1, 1, 100);
    auto* container = showContainer(1);
    CashierResumeViewController* resume = showResumeAfterClose(container, loadOpening());
    ASSERT_NE(resume, nullptr);
    ASSERT_FALSE(container->xlnNavigationItem()->isLeftBarButtonEnabled());
    XLNButton* cross = container->leftBarButton();
    ASSERT_NE(cross, nullptr);
    ASSERT_TRUE(Taps::tap(cross));
    GuiTestApplication::processEvents();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty()) << "the faded ✕ said nothing";
    EXPECT_EQ(alerts.last().messageKey, QStringLiteral("alertMessageCloseNeedsSignature"));
    EXPECT_EQ(alerts.last().message, Language::translate(alerts.last().messageKey));
    EXPECT_TRUE(container->isVisible()) << "the register screen stays until the closing is signed";
}
