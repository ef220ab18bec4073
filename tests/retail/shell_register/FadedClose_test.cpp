// The register's ✕ and the closing's report are faded while a closing waits for its signature: a tap on
// either says why, in the screen's language.

#include "RegisterContainerFixture.h"

#include "support/Taps.h"

#include "core/Language.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/AlertControllerMethods.h"

// The closing is stored with has_sign 0 and the settings ask for a signature (1), so the resume
// disables both bar buttons. Each button is then tapped in "el" and in "en", four rounds on the
// same container.
TEST_F(RegisterContainerTest, TheFadedCloseOfAClosingThatWaitsForItsSignatureSaysWhy)
{
    setRegisterSettings(100.0, 1);
    addOpening(OpeningMap, today(8), today(9));
    addDetail(OpeningMap, 1, 1, 1, 100);
    auto* container = showContainer(1);
    CashierResumeViewController* resume = showResumeAfterClose(container, loadOpening());
    ASSERT_NE(resume, nullptr);
    ASSERT_FALSE(container->xlnNavigationItem()->isLeftBarButtonEnabled());
    const struct {
        const char* what;
        XLNButton* button;
        const char* message;
    } cases[] = {{"close", container->leftBarButton(), "alertMessageCloseNeedsSignature"},
                 {"report", container->rightBarButton(), "alertMessageReportNeedsSignature"}};
    for (const auto& c : cases) {
        for (const char* language : {"el", "en"}) {
            SCOPED_TRACE(std::string(c.what) + " " + language);
            Language::setCurrentLanguage(QString::fromLatin1(language));
            ASSERT_NE(c.button, nullptr);
            ASSERT_FALSE(c.button->isEnabled());
            // The tap must go through although the button is disabled, for the alert is the whole
            // answer the user gets.
            ASSERT_TRUE(Taps::tap(c.button));
            GuiTestApplication::processEvents();
            const auto alerts = AlertControllerMethods::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1) << "the faded button said nothing";
            EXPECT_EQ(alerts.last().messageKey, QString::fromLatin1(c.message));
            // The text is compared with the translation in the language just set, so an alert text
            // kept from the round before would not match.
            EXPECT_EQ(alerts.last().message, Language::translate(alerts.last().messageKey));
            // The alert is answered before the next round, which expects exactly one visible
            // alert.
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            EXPECT_TRUE(container->isVisible()) << "the register screen stays until the closing is signed";
        }
    }
    // The language is static state that outlives this test, so it goes back to "el".
    Language::setCurrentLanguage(QStringLiteral("el"));
}
