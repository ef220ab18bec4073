// The discount row of a line that takes no entry answers a tap: a locked one opens its password prompt
// saying it is locked and what one unlock opens, a line that takes no discount says so.

#include "SalesLinesFixture.h"

#include "support/Taps.h"

#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/DocumentViewPolicyPasswordVerifyViewController.h"

TEST_F(SalesLinesTest, AFadedDiscountRowSaysWhyWhenTapped)
{
    db->exec("INSERT INTO document_view_policy (doccode, column_name, no_edit, password) VALUES ('ALP', 'disc_perc', 2, ?)",
             {PasswordDigest::make(QStringLiteral("4321"))});
    openLines();
    addLine(QStringLiteral("1001"));
    auto* editor = openEditor(0);
    ASSERT_NE(editor, nullptr);
    auto* locked = editor->cellForCode(QStringLiteral("disc_perc"));
    ASSERT_NE(locked, nullptr);
    ASSERT_EQ(locked->modelObject()->isProtected(), std::optional<int>(2));
    ASSERT_TRUE(Taps::tap(locked, QPoint(12, locked->height() / 2)));
    settle();
    DocumentViewPolicyPasswordVerifyViewController* prompt = nullptr;
    for (auto* container : TopContainerViewController::visibleContainers()) {
        if (auto* p = qobject_cast<DocumentViewPolicyPasswordVerifyViewController*>(container->containerXLNViewController()))
            prompt = p;
    }
    ASSERT_NE(prompt, nullptr) << "the locked value offers no unlock";
    EXPECT_NE(Taps::findByText(QStringLiteral("labelDiscountLockedUnlockOffer"), prompt), nullptr)
        << "the prompt does not say the value is locked";
    prompt->closeVC();
    editor->closeVC();
    settle();

    addLine(QStringLiteral("BOOK"));
    editor = openEditor(1);
    ASSERT_NE(editor, nullptr);
    auto* noDiscount = editor->cellForCode(QStringLiteral("disc_perc"));
    ASSERT_NE(noDiscount, nullptr);
    ASSERT_TRUE(Taps::tap(noDiscount, QPoint(12, noDiscount->height() / 2)));
    settle();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty()) << "a line without discount said nothing";
    EXPECT_EQ(alerts.last().messageKey, QStringLiteral("alertMessageLineTakesNoDiscount"));
    EXPECT_EQ(alerts.last().message, Language::translate(alerts.last().messageKey));
}
