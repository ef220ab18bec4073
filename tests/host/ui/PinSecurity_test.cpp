/*
 * Checks the lock screen against a temporary user table: what opens it, what does not, and what
 * its listeners hear. SetUp stores the users, presentLock puts the screen up for one user code by
 * way of an attendance record, and tapKey works the keys on the screen. The fixture hands the
 * addresses of its unlock counter and dismissal recorder to the lock and its container, so both
 * are members that last as long as the test. One test goes through keys and container, the other
 * two mostly call verifyPin directly.
 */
#include "UiTestSupport.h"

#include "support/TempDatabase.h"
#include "app/PinSecurityViewController.h"
#include "core/Language.h"
#include "core/PasswordDigest.h"
#include "records/Attendance.h"

#include <QGridLayout>

namespace {

struct UnlockDelegate : PinSecurityViewControllerDelegate {
    int unlocks = 0;
    void pinSecurityViewControllerDidUnlock(PinSecurityViewController*) override { ++unlocks; }
};

class PinTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        db.exec(QStringLiteral("INSERT INTO iuser (code, descr, type, password, pin) VALUES (?, ?, 2, ?, ?)"),
                {QStringLiteral("maria"), QStringLiteral("Maria"), PasswordDigest::make(QStringLiteral("pw")),
                 PasswordDigest::make(QStringLiteral("2468"))});
        // The pin column is left out here, and the fallback to the password depends on that.
        db.exec(QStringLiteral("INSERT INTO iuser (code, descr, type, password) VALUES (?, ?, 2, ?)"),
                {QStringLiteral("nopin"), QStringLiteral("No Pin"), PasswordDigest::make(QStringLiteral("pw9"))});
    }
    PinSecurityViewController* presentLock(const QString& user)
    {
        auto* pin = newViewController<PinSecurityViewController>();
        pin->setDelegate(&unlock);
        pin->setIsClosingButtonHidden(true);
        auto attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(user);
        pin->loadWithAttendande(attendance);
        container = TopContainerViewController::presentVCWithSizeFromVC(pin, 0, window.get());
        container->addDelegate(&dismissed);
        return pin;
    }
    void tapKey(PinSecurityViewController* pin, const QString& text)
    {
        for (XLNButton* b : pin->findChildren<XLNButton*>()) {
            // Keys are matched by the text they show, so the OK key has to be asked for in its
            // translated form. Returning right after the click also keeps the loop away from
            // buttons that the click may have removed.
            if (b->text() == text && b->isVisible()) {
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no key " << text.toStdString();
    }

    TempDatabase db;
    UnlockDelegate unlock;
    DismissRecorder dismissed;
    // Turns null when the container is destroyed, so a test can see the deletion without touching
    // a dead object.
    QPointer<TopContainerViewController> container;
};

TEST_F(PinTest, LockStaysUntilTheRightPin)
{
    PinSecurityViewController* pin = presentLock(QStringLiteral("maria"));
    EXPECT_TRUE(PinSecurityViewController::isPinScreenVisible());
    EXPECT_EQ(pin->leftBarButton(), nullptr);

    // Nothing but the PIN closes it.
    pin->didCloseButtonTapped(nullptr);
    container->dismissWithReturnedObject({});
    EXPECT_TRUE(pin->isVisible());
    EXPECT_EQ(dismissed.calls, 0);

    for (const char* key : {"1", "2", "3", "4"})
        tapKey(pin, QString::fromLatin1(key));
    tapKey(pin, Language::translate(QStringLiteral("buttonOK")));
    EXPECT_TRUE(pin->isLocked());
    EXPECT_EQ(pin->messageLabel()->text(), Language::translate(QStringLiteral("alertMessageWrongPin")));
    // The field must be empty after a wrong try, or the next four keys would make 12342468 instead
    // of 2468.
    EXPECT_TRUE(pin->pinTextField()->text().isEmpty());
    EXPECT_FALSE(pin->verifyPin(QString()));
    EXPECT_FALSE(pin->verifyPin(QStringLiteral("pw"))); // the password is not the PIN
    EXPECT_EQ(unlock.unlocks, 0);

    for (const char* key : {"2", "4", "6", "8"})
        tapKey(pin, QString::fromLatin1(key));
    tapKey(pin, Language::translate(QStringLiteral("buttonOK")));
    EXPECT_FALSE(pin->isLocked());
    EXPECT_EQ(unlock.unlocks, 1);
    EXPECT_EQ(dismissed.calls, 1);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(container.isNull());
    EXPECT_FALSE(PinSecurityViewController::isPinScreenVisible());
}

TEST_F(PinTest, UserWithoutPinUnlocksWithThePassword)
{
    PinSecurityViewController* pin = presentLock(QStringLiteral("nopin"));
    EXPECT_TRUE(pin->usesPasswordInsteadOfPin());
    // 2468 is the PIN of maria, and another user's PIN must not open this lock.
    EXPECT_FALSE(pin->verifyPin(QStringLiteral("2468")));
    EXPECT_EQ(pin->messageLabel()->text(), Language::translate(QStringLiteral("alertMessageWrongPassword")));
    EXPECT_TRUE(pin->verifyPin(QStringLiteral("pw9")));
    EXPECT_EQ(unlock.unlocks, 1);
}

TEST_F(PinTest, UnknownUserNeverUnlocks)
{
    PinSecurityViewController* pin = presentLock(QStringLiteral("ghost"));
    // There is no row for this code, so there is no digest to match; empty text must not pass for
    // a match with nothing.
    EXPECT_FALSE(pin->verifyPin(QStringLiteral("2468")));
    EXPECT_FALSE(pin->verifyPin(QString()));
    EXPECT_TRUE(pin->isLocked());
}

} // namespace
