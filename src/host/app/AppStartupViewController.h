#pragma once

#include "app/UserLoginViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"

#include <QPointer>

class XLNNavigationController;

// The screen the application starts with, filling the window: a background, a logo, the login area and the
// main area. It shows the login (getLoginViewController, in a navigation stack so that a module can push a
// setup step), and after a login opens the main screen and fades the login area out. Modules derive from it
// and register their class under (StartupStoryboardName, StartupIdentifier); their main screen under
// (MainStoryboardName, MainIdentifier).
class AppStartupViewController : public XLNViewController,
                                 public UserLoginViewControllerDelegate,
                                 public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    static inline const QString StartupStoryboardName = QStringLiteral("StartupStoryboard");
    static inline const QString StartupIdentifier = QStringLiteral("AppStartupViewController");
    static inline const QString MainStoryboardName = QStringLiteral("MainStoryboard");
    static inline const QString MainIdentifier = QStringLiteral("AppMainViewController");

    explicit AppStartupViewController(QWidget* parent = nullptr);

    XLNImageView* logoImageView() const { return m_logoImageView; }
    XLNImageView* backgroundImageView() const { return m_backgroundImageView; }
    // Null once the login area has been removed.
    XLNView* userLoginContainerView() const { return m_userLoginContainerView; }
    XLNView* appMainContainerView() const { return m_appMainContainerView; }
    UserLoginViewController* loginViewController() const { return m_loginViewController; }
    XLNViewController* appMainViewController() const { return m_appMainViewController; }

    // Hooks a module overrides.
    // The login screen of the start-up (the base's own: a plain login, initial, with this screen as delegate).
    virtual UserLoginViewController* getLoginViewController();
    // Installs the synchroniser's delegate; called once when the view loads, before the login shows.
    virtual void didLoadSynchro() {}
    // The main screen: the registered one, else an empty screen.
    virtual XLNViewController* getAppMainViewController();
    // After the main screen was opened: `fromLogin` when a login opened it. The base shows the main area
    // (faded in after a login) and removes the login area.
    virtual void didOpenAppMainViewControllerFromLogin(XLNViewController* mainViewController, bool fromLogin);

    // Opens the main screen in the main area (once) and calls didOpenAppMainViewControllerFromLogin.
    void openAppMainViewControllerFromLogin(bool fromLogin);
    // Removes the blurred overlay that covers the screen until the main area shows.
    void dismissBlurImageView();
    bool isBlurImageViewVisible() const;

    void userLoginViewControllerDidLoginWithAttendance(UserLoginViewController* login,
                                                       std::shared_ptr<Attendance> attendance) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLayers();

    XLNImageView* m_backgroundImageView = nullptr;
    XLNImageView* m_logoImageView = nullptr;
    QPointer<XLNView> m_userLoginContainerView;
    XLNView* m_appMainContainerView = nullptr;
    QPointer<QWidget> m_blurImageView;
    QPointer<XLNNavigationController> m_loginNavigationController;
    QPointer<UserLoginViewController> m_loginViewController;
    QPointer<XLNViewController> m_appMainViewController;
};
