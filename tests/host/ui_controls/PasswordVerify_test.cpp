/*
 * Drives the password prompt by key presses and direct calls and checks who decides whether a text
 * is right: a delegate that answers the question itself, or the password stored on the prompt when
 * the delegate implements only the notification. In both cases success reaches the delegate once,
 * through its did-verify callback. The first test also follows the prompt's lifetime, from staying
 * open after a wrong try to being deleted once the right text is accepted and events have run.
 */
#include "ControlsTestSupport.h"

#include "core/Language.h"
#include "ui/controls/PasswordVerifyViewController.h"

#include <QTest>

namespace {

struct Unlocker : PasswordVerifyViewControllerDelegate {
    // Answers the prompt's question itself and keeps each text it was asked about, so a test sees
    // both the answer's effect and the exact input.
    QStringList asked;
    int verified = 0;
    bool passwordVerifyViewControllerVerifyPassword(PasswordVerifyViewController*, const QString& text) override
    {
        asked << text;
        return text == QStringLiteral("4711");
    }
    void passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController*) override { ++verified; }
};

using PasswordVerifyTest = ControlsTest;

TEST_F(PasswordVerifyTest, WrongTextShowsAnErrorAndStaysRightTextIsReportedAndCloses)
{
    auto* prompt = newFromXib<PasswordVerifyViewController>();
    // Turns null when the prompt is deleted, so its end can be checked without touching a dead
    // object.
    QPointer<PasswordVerifyViewController> guard(prompt);
    Unlocker unlocker;
    prompt->setDelegate(&unlocker);
    prompt->presentFromMyViewController(nullptr);
    EXPECT_EQ(prompt->passwordTextField()->echoMode(), QLineEdit::Password);

    QTest::keyClicks(prompt->passwordTextField(), QStringLiteral("1234"));
    QTest::keyClick(prompt->passwordTextField(), Qt::Key_Return);
    EXPECT_EQ(unlocker.asked, QStringList{QStringLiteral("1234")});
    EXPECT_EQ(unlocker.verified, 0);
    EXPECT_EQ(prompt->errorText(), Language::translate(QStringLiteral("alertMessageWrongPassword")));
    EXPECT_TRUE(prompt->passwordTextField()->text().isEmpty()); // a wrong try is not left to edit
    // Pending deletions run here; without this the guard could look alive only because a close had
    // not been carried out yet.
    GuiTestApplication::processEvents();
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(TopContainerViewController::visibleContainers().size(), 1);

    QTest::keyClicks(prompt->passwordTextField(), QStringLiteral("4711"));
    EXPECT_TRUE(prompt->errorText().isEmpty()); // typing again clears the message
    // The first try went in by Return, this one by the button's handler, so both ways of
    // submitting are covered.
    prompt->didDoneButtonTapped(nullptr);
    EXPECT_EQ(unlocker.verified, 1);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PasswordVerifyTest, WithoutAnAnswerOfItsOwnTheVerifiedPasswordDecides)
{
    // Leaves the verify question to the base class, which is what makes the stored password
    // decide.
    struct OnlyTold : PasswordVerifyViewControllerDelegate {
        int verified = 0;
        void passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController*) override { ++verified; }
    } told;
    auto* prompt = newFromXib<PasswordVerifyViewController>();
    prompt->setDelegate(&told);
    prompt->setVerifiedPassword(QStringLiteral("κλειδί"));
    // One letter short, one letter too long and no text at all: neither a prefix nor an extension
    // of the password may match.
    EXPECT_FALSE(prompt->matchesVerifiedPassword(QStringLiteral("κλειδ")));
    EXPECT_FALSE(prompt->matchesVerifiedPassword(QStringLiteral("κλειδίά")));
    EXPECT_FALSE(prompt->matchesVerifiedPassword(QString()));
    prompt->passwordTextField()->setText(QStringLiteral("κλειδί"));
    prompt->verifyEnteredPassword();
    EXPECT_EQ(told.verified, 1);

    // No pass key set: nothing opens it, not even an empty text.
    prompt->setVerifiedPassword(QString());
    EXPECT_FALSE(prompt->matchesVerifiedPassword(QString()));
    delete prompt;
}

} // namespace
