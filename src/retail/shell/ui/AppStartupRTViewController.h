#pragma once

#include "app/AppStartupViewController.h"
#include "app/PinSecurityViewController.h"

#include <functional>

class EInvoicingResendScheduler;
class GlobalsRetail;

// The till's start-up screen: installs the retail globals and synchronisation delegate, shows the retail
// login, keeps a device that has not finished its first synchronisation under a progress indicator (and
// ends the application when that synchronisation fails), and puts the PIN lock in front of the user.
class AppStartupRTViewController : public AppStartupViewController, public PinSecurityViewControllerDelegate {
    Q_OBJECT
public:
    static inline const QString ProgressInitializationKey = QStringLiteral("progressInitializationPda");
    static inline const QString InitializationErrorTitleKey = QStringLiteral("alertTitleInitializationError");
    static inline const QString ClockBehindTitleKey = QStringLiteral("alertTitleClockBehind");

    explicit AppStartupRTViewController(QWidget* parent = nullptr);
    ~AppStartupRTViewController() override;

    GlobalsRetail* globalsRetail() const { return m_globalsRetail; }
    // Whether the screen is waiting for the device's first synchronisation.
    bool isWaitingForInitialization() const { return m_waitingForInitialization; }

    // Opens the PIN screen when the logged-in user has a PIN policy in the store or the store asks for a PIN
    // (`req_pass_iuser` 2); answers the screen it opened, else nullptr.
    PinSecurityViewController* checkAndOpenSecurityVC();

    // What ends the application after a failed initialisation (tests replace it).
    static void setTerminationHandler(std::function<void()> handler);

    void postInit() override;
    void viewDidLoad() override;
    UserLoginViewController* getLoginViewController() override;
    void didLoadSynchro() override;
    void didOpenAppMainViewControllerFromLogin(XLNViewController* mainViewController, bool fromLogin) override;
    void notificationCenter(const Notification& notification) override;
    void synchroNotificationCenter(const Notification& notification) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    // After a login while the clock is behind the newest document: a manager is asked to confirm the
    // clock (Yes releases numbering), anyone else is told that numbering is held. Nothing when it is not.
    AlertControllerMethods* tellWhenClockIsBehind();

private:
    void hideInitializationProgress();

    GlobalsRetail* m_globalsRetail = nullptr;
    // Resends unsent e-invoices once start-up has finished, then at its interval.
    EInvoicingResendScheduler* m_einvoicingResend = nullptr;
    void startEInvoicingResend();
    bool m_waitingForInitialization = false;
};
