/*
 * Walks the alerts, the lock screen and the login screen through FitCheck and fails with the list
 * of texts that are cut. Each walk is given two callbacks: one builds a screen and returns the
 * widget to look at, the other takes it down. Being callbacks, they can run again for the next
 * language or window size, so each round has to clear away what it put up.
 */
#include "UiTestSupport.h"

#include "support/FitCheck.h"
#include "support/TempDatabase.h"
#include "app/PinSecurityViewController.h"
#include "app/UserLoginViewController.h"
#include "core/PasswordDigest.h"
#include "records/Attendance.h"
#include "ui/AlertViewController.h"

#include <QPointer>

namespace {

// Every text of the host's own screens can be read whole, in Greek and English, on the smallest and the
// largest terminal.
class ScreenFitTest : public UiTest {
protected:
    void expectFits(const QString& name, const std::function<QWidget*()>& show, const std::function<void()>& done)
    {
        const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), name, show, done);
        // An empty list passes; otherwise the problems are printed one to a line, so a single
        // failure names all of them.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    // The sheet or alert shown last: what the walk checks (null when it did not open).
    static QWidget* topSheet()
    {
        const auto containers = TopContainerViewController::visibleContainers();
        return containers.isEmpty() ? nullptr : containers.last();
    }
    void closeAll()
    {
        // Alerts go first, without an answer. The containers are asked for only afterwards, so
        // that list is of what is still up.
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
    }
};

TEST_F(ScreenFitTest, AlertsOfEveryKind)
{
    struct Case {
        int kind;
        const char* title;
        const char* message;
    } cases[] = {
        {AlertControllerMethods::KindOK, "alertTitleError", "alertMessageBackOfficeNotConfigured"},
        {AlertControllerMethods::KindQuestion, "alertTitleUnlockCashier", "alertMessageUnlockCashier"},
        {AlertControllerMethods::KindWithCancel, "alertTitleError", "alertMessageBackOfficeUnreachable"},
    };
    for (const Case& c : cases) {
        // Both callbacks capture by reference, the loop variable included, so they must have
        // finished running when expectFits returns.
        expectFits(QStringLiteral("alert%1").arg(c.kind), [&]() -> QWidget* {
            AlertControllerMethods::showAlert(c.kind, QString::fromLatin1(c.title), QString::fromLatin1(c.message),
                                              nullptr);
            return topSheet();
        }, [&] { closeAll(); });
    }
    expectFits(QStringLiteral("alertDestructive"), []() -> QWidget* {
        AlertControllerMethods::showDestructiveQuestion(QStringLiteral("alertTitleDeleteCashRegister"),
                                                        QStringLiteral("alertMessageDeleteCashRegister"),
                                                        QStringLiteral("buttonDelete"), nullptr);
        return topSheet();
    }, [&] { closeAll(); });
}

TEST_F(ScreenFitTest, PinLockAndLogin)
{
    // Lives for the whole test, so the user row is there each time the callback builds a new lock.
    TempDatabase db;
    db.exec(QStringLiteral("INSERT INTO iuser (code, descr, type, password, pin) VALUES (?, ?, 2, ?, ?)"),
            {QStringLiteral("maria"), QStringLiteral("Μαρία Παπαδοπούλου"), PasswordDigest::make(QStringLiteral("pw")),
             PasswordDigest::make(QStringLiteral("2468"))});
    expectFits(QStringLiteral("pinLock"), [&]() -> QWidget* {
        auto* pin = newViewController<PinSecurityViewController>();
        pin->setIsClosingButtonHidden(true);
        auto attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(QStringLiteral("maria"));
        pin->loadWithAttendande(attendance);
        TopContainerViewController::presentVCWithSizeFromVC(pin, 0, window.get());
        return topSheet();
    }, [&] {
        // The lock refuses to close: its screen is taken away, which takes the container along.
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            delete container->containerXLNViewController();
    });

    // Shared by the two callbacks: the first stores the new screen here, the second deletes it.
    // Should the screen be gone already, this reads null, and deleting null does nothing.
    QPointer<UserLoginViewController> login;
    expectFits(QStringLiteral("hostLogin"), [&]() -> QWidget* {
        // The login screen is laid directly into the window, not presented in a container, so
        // topSheet would not find it and the callback returns the screen itself. Its geometry is
        // read from the window at the moment of showing, so a new round follows the window's
        // current size.
        login = newFromXib<UserLoginViewController>();
        login->setParent(window.get());
        login->setIsInitialLogin(true);
        login->setGeometry(window->rect());
        login->show();
        return login.data();
    }, [&] { delete login.data(); });
}

} // namespace
