// A line field that takes no entry answers a tap: a locked one opens its password prompt saying it is
// locked and what one unlock opens, a line that takes no discount says so.

#include "SalesLinesFixture.h"

#include "support/Taps.h"

#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "records/Pt.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/DocumentViewPolicyPasswordVerifyViewController.h"
#include "ui/controls/NumPadViewController.h"

#include <QTest>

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

namespace {

DocumentViewPolicyPasswordVerifyViewController* shownUnlockPrompt()
{
    DocumentViewPolicyPasswordVerifyViewController* prompt = nullptr;
    for (auto* container : TopContainerViewController::visibleContainers()) {
        if (auto* p = qobject_cast<DocumentViewPolicyPasswordVerifyViewController*>(container->containerXLNViewController()))
            prompt = p;
    }
    return prompt;
}

} // namespace

// One password opens a locked field on every line of the sale: the second line's discount takes entries
// without a second prompt. A locked price offers its unlock as a locked discount does. The next sale starts
// locked again.
TEST_F(SalesLinesTest, OneUnlockServesEveryLineOfTheDocument)
{
    db->exec("INSERT INTO document_view_policy (doccode, column_name, no_edit, password) VALUES "
             "('ALP', 'disc_perc', 2, ?), ('ALP', 'price', 2, ?)",
             {PasswordDigest::make(QStringLiteral("4321")), PasswordDigest::make(QStringLiteral("4321"))});
    openLines();
    addLine(QStringLiteral("1001"));
    addLine(QStringLiteral("1002"));

    struct Tap {
        const char* code;
        const char* offerKey;
    };
    // A locked price says so as a locked discount does.
    for (const Tap& field : {Tap{"price", "labelPriceLockedUnlockOffer"}, Tap{"disc_perc", "labelDiscountLockedUnlockOffer"}}) {
        auto* editor = openEditor(1);
        ASSERT_NE(editor, nullptr);
        auto* cell = editor->cellForCode(QString::fromLatin1(field.code));
        ASSERT_NE(cell, nullptr) << field.code;
        ASSERT_TRUE(Taps::tap(cell, QPoint(12, cell->height() / 2)));
        settle();
        auto* prompt = shownUnlockPrompt();
        ASSERT_NE(prompt, nullptr) << field.code << ": the locked value offers no unlock";
        EXPECT_NE(Taps::findByText(QString::fromLatin1(field.offerKey), prompt), nullptr) << field.code;
        prompt->closeVC();
        editor->closeVC();
        settle();
    }

    // The unlock, asked for on the first line's discount.
    auto* editor = openEditor(0);
    auto* discount = editor->cellForCode(QStringLiteral("disc_perc"));
    ASSERT_TRUE(Taps::tap(discount, QPoint(12, discount->height() / 2)));
    settle();
    auto* prompt = shownUnlockPrompt();
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->passwordTextField(), QStringLiteral("4321"));
    QTest::keyClick(prompt->passwordTextField(), Qt::Key_Return);
    settle();
    settle();
    EXPECT_EQ(editor->cellForCode(QStringLiteral("disc_perc"))->modelObject()->isProtected(), std::optional<int>(0));
    if (editor->lastNumPad())
        editor->lastNumPad()->closeVC();
    editor->closeVC();
    settle();

    // The second line: no prompt, its discount takes the pad. The price keeps its own lock (a policy and a
    // password of its own).
    editor = openEditor(1);
    ASSERT_NE(editor, nullptr);
    auto* second = editor->cellForCode(QStringLiteral("disc_perc"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->modelObject()->isProtected(), std::optional<int>(0));
    EXPECT_FALSE(second->unlockButton()->isVisibleTo(second));
    EXPECT_NE(editor->presentNumPadViewControllerForCell(second), nullptr);
    settle();
    EXPECT_EQ(shownUnlockPrompt(), nullptr) << "a second password was asked";
    if (editor->lastNumPad())
        editor->lastNumPad()->closeVC();
    settle();
    EXPECT_EQ(editor->cellForCode(QStringLiteral("price"))->modelObject()->isProtected(), std::optional<int>(2));
    editor->closeVC();
    settle();

    // A new sale: locked again.
    screen->parkCurrentTransaction();
    settle();
    ASSERT_EQ(tran()->totalTransactionItems(), 0);
    lines = qobject_cast<SalesViewController*>(screen->salesViewControler());
    addLine(QStringLiteral("1001"));
    editor = openEditor(0);
    ASSERT_NE(editor, nullptr);
    for (const QString& code : {QStringLiteral("disc_perc"), QStringLiteral("price")})
        EXPECT_EQ(editor->cellForCode(code)->modelObject()->isProtected(), std::optional<int>(2)) << code.toStdString();
}

// A line opened from a finished document: its Update is faded until a salesman is chosen, and a tap on it says
// so in the screen's language, changing nothing.
TEST_F(SalesLinesTest, TheFadedUpdateOfAFinishedLineSaysWhy)
{
    openLines();
    auto pt = addLine(QStringLiteral("1001"));
    const QString salesman = pt->salesman();
    auto* editor = newFromXib<SalesItemDetailsViewController>();
    editor->loadWithTransactionObjectForPtModelFromHistory(tran(), pt, true);
    auto* container = TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        editor, false, lines, true, QSize(), QMargins(112, 50, 112, 108));
    ASSERT_NE(container, nullptr);
    settle();
    for (const char* language : {"el", "en"}) {
        SCOPED_TRACE(language);
        Language::setCurrentLanguage(QString::fromLatin1(language));
        XLNButton* update = editor->rightBarButton();
        ASSERT_NE(update, nullptr);
        ASSERT_FALSE(update->isEnabled());
        ASSERT_TRUE(Taps::tap(update)) << "the faded Update is out of reach";
        settle();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << "the faded Update said nothing";
        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageFinishedLineChooseSalesman"));
        EXPECT_EQ(alerts.first().message, Language::translate(alerts.first().messageKey));
        EXPECT_TRUE(Language::hasKey(alerts.first().messageKey, QString::fromLatin1(language)));
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        settle();
        EXPECT_TRUE(editor->isVisible()) << "the editor closed";
        EXPECT_EQ(pt->salesman(), salesman);
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
    editor->closeVC();
    settle();
}
