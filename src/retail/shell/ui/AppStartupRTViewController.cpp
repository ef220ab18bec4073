/*
 * Leads the till from start-up through the login to the main screen, and decides there what the
 * user meets first. After a login the flow splits: with a finished first synchronisation the
 * e-invoice resending starts at once, otherwise a progress indicator covers the view until a
 * completion or an error notification arrives. Without a login the PIN lock is checked instead.
 * Both notification handlers read what they need at once and queue the screen work on this object,
 * and m_waitingForInitialization stays set for as long as the indicator is due.
 */
#include "retail/shell/ui/AppStartupRTViewController.h"

#include "retail/shell/ui/ClockBehindQuestion.h"

#include "app/AppNotifications.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "records/Attendance.h"
#include "records/IuserPinPolicy.h"
#include "records/Store.h"
#include "retail/einvoicing/EInvoicingResendScheduler.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/SynchroRetail.h"
#include "retail/shell/ui/UserLoginRTViewController.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// One handler for the whole process, created at first use and empty until set. It is returned by
// reference so that the setter can assign to it in place.
std::function<void()>& terminationHandler()
{
    static std::function<void()> handler;
    return handler;
}

// A handler that was set replaces the quit altogether. Otherwise the delayed quit is tied to the
// application object, so it still happens if the screen that asked for it is gone by then.
void terminateApplication()
{
    if (terminationHandler()) {
        terminationHandler()();
        return;
    }
    // A moment for the alert to close before the window goes.
    QTimer::singleShot(300, QCoreApplication::instance(), &QCoreApplication::quit);
}

} // namespace

AppStartupRTViewController::AppStartupRTViewController(QWidget* parent)
    : AppStartupViewController(parent)
{
}

AppStartupRTViewController::~AppStartupRTViewController()
{
    // The registration made after a login uses this object as its key and can still be in place
    // when the screen goes before the first synchronisation has ended.
    SynchroMethods::unRegisterSyncNotificationsFrom(this);
}

// Passing an empty function brings the normal quit back, since terminateApplication tests whether
// the handler holds anything.
void AppStartupRTViewController::setTerminationHandler(std::function<void()> handler)
{
    terminationHandler() = std::move(handler);
}

void AppStartupRTViewController::postInit()
{
    AppStartupViewController::postInit();
    // One per process in practice; owned by the screen, which lives as long as the application.
    m_globalsRetail = new GlobalsRetail(this);
    GlobalsDelegateObject::installGlobalsDelegate(m_globalsRetail);
}

void AppStartupRTViewController::viewDidLoad()
{
    AppStartupViewController::viewDidLoad();
    // Both notifications lead to the PIN lock in notificationCenter.
    registerNotification(USER_IDLE_TIME_NOTIF);
    registerNotification(APP_WILL_ENTER_FOREGROUND_NOTIF);
}

UserLoginViewController* AppStartupRTViewController::getLoginViewController()
{
    auto* login = newFromXib<UserLoginRTViewController>();
    // Marks this as the login of the start, with this screen as its delegate.
    login->setIsInitialLogin(true);
    login->setDelegate(this);
    return login;
}

void AppStartupRTViewController::didLoadSynchro()
{
    // Handed over as a shared pointer; this screen keeps no reference of its own to the delegate.
    SynchroDB::sharedSynchroDB().setSynchroDelegate(std::make_shared<SynchroRetail>());
}

void AppStartupRTViewController::didOpenAppMainViewControllerFromLogin(XLNViewController* mainViewController,
                                                                       bool fromLogin)
{
    // The base drops the overlay and fades (after a login) or swaps (otherwise) the login area out.
    AppStartupViewController::didOpenAppMainViewControllerFromLogin(mainViewController, fromLogin);
    if (fromLogin) {
        // A device still in its first synchronisation has to wait: the e-invoice resending is then
        // started by the completion notification instead of here.
        if (!RemoteSetupIpad::isInitializationCompleted()) {
            m_waitingForInitialization = true;
            XLNProgressHUD::showWithStatusAddedToView(ProgressInitializationKey, view());
            // The callback is stored outside this object, so it holds a guarded pointer and does
            // nothing once the screen is destroyed.
            QPointer<AppStartupRTViewController> self(this);
            SynchroMethods::registerSyncNotificationsToWithSelector(this, [self](const Notification& n) {
                if (self)
                    self->synchroNotificationCenter(n);
            });
            registerNotification(SYNC_COMPLETED_INITIALIZATION_NOTIF);
        } else {
            startEInvoicingResend();
        }
        // Reached on both branches, so the question about the clock may stand on screen while the
        // first synchronisation is still running.
        tellWhenClockIsBehind();
        return;
    }
    // No credentials were entered on this path, so the PIN lock is considered here; after a login
    // the method has already returned.
    checkAndOpenSecurityVC();
}

AlertControllerMethods* AppStartupRTViewController::tellWhenClockIsBehind()
{
    // The user is read from the globals at the moment of the call, so the login must have set the
    // user code before.
    return ClockBehindQuestion::askAfterLoginOf(Globals::sharedSingletonInstance().iuserCode(), this);
}

void AppStartupRTViewController::notificationCenter(const Notification& notification)
{
    AppStartupViewController::notificationCenter(notification);
    if (notification.name == USER_IDLE_TIME_NOTIF || notification.name == APP_WILL_ENTER_FOREGROUND_NOTIF) {
        // Idle time and the return to the foreground lock only while PIN security is active; the
        // check made at start-up without a login does not ask this.
        if (GlobalsDelegateObject::isPinSecurityActive())
            checkAndOpenSecurityVC();
    } else if (notification.name == SYNC_COMPLETED_INITIALIZATION_NOTIF) {
        // The wait is over, so progress notifications are given up first and a later one no longer
        // reaches synchroNotificationCenter.
        SynchroMethods::unRegisterSyncNotificationsFrom(this);
        const auto status = SynchroMethods::synchroStatusFromNotification(notification);
        // A notification without a status counts as success; only a status that carries an error
        // keeps the resending from starting.
        const bool succeeded = !status || !status->synchroHasError;
        // Queued on this object, so the work runs in its thread whichever thread posted the
        // notification, and is dropped if the screen is destroyed first. Only the flag travels
        // along, not the notification.
        QMetaObject::invokeMethod(
            this,
            [this, succeeded] {
                // The indicator goes whatever the outcome was, or a failed synchronisation would
                // leave the view covered.
                hideInitializationProgress();
                if (succeeded)
                    startEInvoicingResend();
            },
            Qt::QueuedConnection);
    }
}

void AppStartupRTViewController::synchroNotificationCenter(const Notification& notification)
{
    // Picks out the status of the initial packet; other modules give no status here and are
    // ignored.
    const auto status = SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_LOG_INITIAL_PACKET,
                                                                                  notification);
    if (!status || !status->synchroHasError)
        return;
    // Stopped at once, before the queued alert, so that synchronisation does not go on while the
    // user reads the error.
    SynchroDB::sharedSynchroDB().stopSynchronizer();
    const QString message = status->error_text;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            // The title key is more than a caption: the alert's answer is recognised by it and
            // ends the application, so both places must use the same key.
            hideInitializationProgress();
            AlertControllerMethods::showAlertWithTitleAndMessageForViewController(InitializationErrorTitleKey,
                                                                                  message, this);
        },
        Qt::QueuedConnection);
}

void AppStartupRTViewController::startEInvoicingResend()
{
    // Makes a second call harmless: a repeated login or completion notification does not create
    // another scheduler.
    if (m_einvoicingResend)
        return;
    m_einvoicingResend = new EInvoicingResendScheduler(this);
    // Both signals are connected before start(), so a message sent during the start itself is
    // shown as well.
    connect(m_einvoicingResend, &EInvoicingResendScheduler::answersNotStored, this, [this](const QString& message) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleEInvoicingAnswersNotStored"), message, this);
    });
    connect(m_einvoicingResend, &EInvoicingResendScheduler::journalUnusable, this, [this](const QString& message) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleEInvoicingJournalUnusable"), message, this);
    });
    m_einvoicingResend->start();
}

void AppStartupRTViewController::hideInitializationProgress()
{
    // The flag and the indicator are cleared together, and the view must be the one the indicator
    // was added to.
    m_waitingForInitialization = false;
    XLNProgressHUD::dismissForView(view());
}

void AppStartupRTViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    AppStartupViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        alert, actionType, titleKey, info);
    // The action is not looked at: whichever button closes the initialisation error, the
    // application ends.
    if (titleKey == InitializationErrorTitleKey)
        terminateApplication();
}

PinSecurityViewController* AppStartupRTViewController::checkAndOpenSecurityVC()
{
    const auto attendance = GlobalsDelegateObject::currentAttendance();
    // Without an attendance nobody is logged in, so there is nobody to ask for a PIN.
    if (!attendance)
        return nullptr;
    // One lock at a time: idle time and a return to the foreground may both fire while it is up.
    if (PinSecurityViewController::isPinScreenVisible())
        return nullptr;
    // A policy of the user in this store decides first; the store's own setting is read only when
    // there is none. Without a policy, a store value of 2 opens the lock, while 1, an unset value
    // (taken as 0) or a store that is not found leaves the till open.
    const auto policy = IuserPinPolicy::getIuserPinPolicyForStoreAndIuser(attendance->store(), attendance->iuser());
    bool storeRequiresPin = false;
    if (!policy) {
        const auto store = Store::getCachedStore(attendance->store());
        storeRequiresPin = store && store->req_pass_iuser().value_or(0) == 2;
        if (!storeRequiresPin)
            return nullptr;
    }
    auto* pin = newViewController<PinSecurityViewController>();
    pin->setDelegate(this);
    // The lock must be answered, so it offers no closing button.
    pin->setIsClosingButtonHidden(true);
    // With a policy the PIN screen is loaded from the attendance; when only the store asks for a
    // PIN, the user's code is enough.
    if (policy)
        pin->loadWithAttendande(attendance);
    else
        pin->loadWithIuserCode(attendance->iuser());
    // Presented over the topmost screen, so that the lock also covers whatever is already open
    // above this one.
    TopContainerViewController::presentVCWithSizeFromVC(pin, TopContainerViewController::Small,
                                                        topMostPresentedViewController());
    return pin;
}
