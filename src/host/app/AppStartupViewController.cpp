/*
 * Builds the application's first screen from stacked layers and takes it from the login to the
 * main screen. loadView creates the layers and viewDidLoad puts the login into its card. A login
 * reported by that same login object then leads through openAppMainViewControllerFromLogin to
 * didOpenAppMainViewControllerFromLogin, which removes the veil and the card. The pointers to the
 * card and the veil double as state: once they are null, later layout and skin passes leave them
 * out.
 */
#include "app/AppStartupViewController.h"
#include "ui/transaction/SearchCatalogues.h"

#include "core/Theme.h"
#include "ui/XLNNavigationController.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A plain layer painted with one theme colour (the veil over the background until the main area shows).
class ColorLayer : public QWidget {
public:
    ColorLayer(const QString& colorName, QWidget* parent)
        : QWidget(parent)
        , m_colorName(colorName)
    {
        // Clicks and touches pass through the veil to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is looked up at each paint and not stored, so a changed theme shows with the
        // next repaint.
        p.fillRect(rect(), Theme::color(m_colorName));
    }

private:
    QString m_colorName;
};

constexpr int kFadeMs = 300;

} // namespace

AppStartupViewController::AppStartupViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Siblings stack in the order they are created: background, veil, main area, logo, login card. The
// main area therefore starts below the logo and the card, and has to be raised when it opens.
void AppStartupViewController::loadView()
{
    XLNViewController::loadView();
    m_backgroundImageView = new XLNImageView(view());
    m_backgroundImageView->setObjectName(QStringLiteral("backgroundImageView"));
    m_backgroundImageView->setScaledContents(true);
    m_blurImageView = new ColorLayer(QStringLiteral("startupBlurColor"), view());
    m_appMainContainerView = new XLNView(view());
    m_appMainContainerView->setObjectName(QStringLiteral("appMainContainerView"));
    m_appMainContainerView->hide();
    m_logoImageView = new XLNImageView(view());
    m_logoImageView->setObjectName(QStringLiteral("logoImageView"));
    m_userLoginContainerView = new XLNView(view());
    m_userLoginContainerView->setObjectName(QStringLiteral("userLoginContainerView"));
    // applySkin's style sheet finds the card by its object name; this attribute lets a QWidget
    // subclass paint the background that the sheet gives it.
    m_userLoginContainerView->setAttribute(Qt::WA_StyledBackground, true);
    // The card's rounded corners stay visible: the login inside keeps clear of them.
    auto* cardLayout = new QVBoxLayout(m_userLoginContainerView);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->setSpacing(0);
    layoutLayers();
}

void AppStartupViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    didLoadSynchro();
    UserLoginViewController* login = getLoginViewController();
    // An override may return null; the screen then stays without a login, and
    // openAppMainViewControllerFromLogin can still be called directly.
    if (!login)
        return;
    login->xlnDidConstruct();
    // A delegate that an override of getLoginViewController has set is kept. Such a delegate gets
    // the login's report in place of this screen and has to open the main screen itself.
    if (!login->delegate())
        login->setDelegate(this);
    m_loginViewController = login;
    auto* navigation = newFromXib<XLNNavigationController>(login);
    m_loginNavigationController = navigation;
    setChildViewControllerToView(navigation, m_userLoginContainerView);
}

void AppStartupViewController::applySkin()
{
    XLNViewController::applySkin();
    XLNTheme::applyThemeBackgroundColor(this, 6);
    m_backgroundImageView->applyImageName(QStringLiteral("primaryAppBackgroundImage"));
    m_logoImageView->applyImageName(QStringLiteral("loginLogo"));
    m_logoImageView->applyTintColorName(QStringLiteral("loginLogoBackgroundColor"));
    // Null once the login area is given up, while a skin can still be applied after that.
    if (m_userLoginContainerView) {
        m_userLoginContainerView->setStyleSheet(
            QStringLiteral("#userLoginContainerView { background-color: %1; border-radius: 16px; }")
                .arg(Theme::cssColor(QStringLiteral("startupLoginBackgroundColor"))));
    }
    layoutLayers();
}

void AppStartupViewController::resizeEvent(QResizeEvent* event)
{
    XLNViewController::resizeEvent(event);
    layoutLayers();
}

void AppStartupViewController::layoutLayers()
{
    // A resize can arrive before loadView has made the layers. This one check also stands for the
    // logo and the main area, so loadView must create all of them before it calls here.
    if (!m_backgroundImageView)
        return;
    const QRect area = view()->rect();
    // The background is a square as large as the longer side, so turning the screen never shows an edge.
    const int side = qMax(area.width(), area.height());
    m_backgroundImageView->setGeometry(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    if (m_blurImageView)
        m_blurImageView->setGeometry(area);
    m_appMainContainerView->setGeometry(area);

    // The logo and the login card grow with the screen from their size at 1024x768, so a large terminal
    // shows a login as easy to hit as a small one, not a small card in an empty screen.
    const qreal scale = std::clamp(std::min(area.width() / 1024.0, area.height() / 768.0), 1.0, 1.6);
    // At 1920x1080 the scale is min(1.875, 1.40625) = 1.40625: the logo is 450x135, the card
    // 788x619, and top is (1080 - 619 - 135 - 24) / 2 = 151, which puts the card at 310.
    const int logoHeight = area.height() >= 700 ? qRound(96 * scale) : 56;
    const int loginWidth = qMin(qRound(560 * scale), area.width() - 32);
    // On a low screen the height left over limits the card: at 500 high the logo takes 56 and the
    // card 500 - 56 - 64 = 380 instead of 440, with 20 left above the logo and below the card.
    const int loginHeight = qMin(qRound(440 * scale), area.height() - logoHeight - 64);
    const int top = qMax(16, (area.height() - loginHeight - logoHeight - 24) / 2);
    const int logoWidth = qRound(320 * scale);
    m_logoImageView->setGeometry((area.width() - logoWidth) / 2, top, logoWidth, logoHeight);
    if (m_userLoginContainerView)
        m_userLoginContainerView->setGeometry((area.width() - loginWidth) / 2, top + logoHeight + 24, loginWidth,
                                              loginHeight);
}

// Each call makes a new login; the one on the screen is loginViewController().
UserLoginViewController* AppStartupViewController::getLoginViewController()
{
    auto* login = newFromXib<UserLoginViewController>();
    login->setIsInitialLogin(true);
    login->setDelegate(this);
    return login;
}

XLNViewController* AppStartupViewController::getAppMainViewController()
{
    if (XLNViewController* registered = ViewControllerRegistry::instantiate(MainStoryboardName, MainIdentifier))
        return registered;
    return newFromXib<XLNViewController>();
}

void AppStartupViewController::userLoginViewControllerDidLoginWithAttendance(UserLoginViewController* login,
                                                                             std::shared_ptr<Attendance> attendance)
{
    Q_UNUSED(attendance);
    // Only the start-up login opens the main screen; later logins (a change of user) close themselves.
    if (login && login == m_loginViewController && !m_appMainViewController)
        openAppMainViewControllerFromLogin(true);
}

void AppStartupViewController::openAppMainViewControllerFromLogin(bool fromLogin)
{
    if (m_appMainViewController)
        return;
    // A caller may open the main screen before this view was ever shown; the containers used below
    // exist only after loading.
    loadViewIfNeeded();
    XLNViewController* main = getAppMainViewController();
    if (!main)
        return;
    // Stored before the child is placed, so a nested call during the steps below returns at the
    // top.
    m_appMainViewController = main;
    // The searches' catalogues are read in the background while the cashier finds the first screen.
    SearchCatalogues::shared().prepare();
    m_appMainContainerView->show();
    m_appMainContainerView->raise();
    setChildViewControllerToView(main, m_appMainContainerView);
    didOpenAppMainViewControllerFromLogin(main, fromLogin);
}

void AppStartupViewController::didOpenAppMainViewControllerFromLogin(XLNViewController* mainViewController,
                                                                     bool fromLogin)
{
    Q_UNUSED(mainViewController);
    dismissBlurImageView();
    m_appMainContainerView->show();
    m_appMainContainerView->raise();
    // Already null when a fade is running or the card is gone, so a repeated call starts no second
    // fade.
    if (!m_userLoginContainerView)
        return;
    if (!fromLogin) {
        m_appMainContainerView->setGraphicsEffect(nullptr);
        m_userLoginContainerView->deleteLater();
        m_userLoginContainerView = nullptr;
        m_logoImageView->hide();
        return;
    }
    // The fade is on the main area, which lies above the logo and the card and gradually covers
    // them; they are not faded themselves.
    auto* mainFade = new QGraphicsOpacityEffect(m_appMainContainerView);
    mainFade->setOpacity(0.0);
    m_appMainContainerView->setGraphicsEffect(mainFade);
    auto* group = new QParallelAnimationGroup(this);
    auto* in = new QPropertyAnimation(mainFade, "opacity", group);
    in->setDuration(kFadeMs);
    in->setStartValue(0.0);
    in->setEndValue(1.0);
    group->addAnimation(in);
    // The lambda needs its own pointer, because the member is cleared before the fade ends.
    QPointer<XLNView> login = m_userLoginContainerView;
    connect(group, &QAbstractAnimation::finished, this, [this, login] {
        // Drawing through the effect costs on every frame; the main area no longer needs it.
        m_appMainContainerView->setGraphicsEffect(nullptr);
        if (login)
            login->deleteLater();
        m_logoImageView->hide();
    });
    // Cleared at once, so from here userLoginContainerView() returns null although the card stays
    // on the screen until the fade has finished.
    m_userLoginContainerView = nullptr;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppStartupViewController::dismissBlurImageView()
{
    if (m_blurImageView) {
        // Hidden first, as deleteLater takes effect only when the event loop gets to it.
        m_blurImageView->hide();
        m_blurImageView->deleteLater();
        m_blurImageView = nullptr;
    }
}

bool AppStartupViewController::isBlurImageViewVisible() const
{
    // Asks isHidden and not isVisible, so a veil in a window that is not shown yet still counts.
    return m_blurImageView && !m_blurImageView->isHidden();
}

// The base does nothing with an alert's answer; a derived screen can override this to act on it.
void AppStartupViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(actionType);
    Q_UNUSED(titleKey);
    Q_UNUSED(info);
}
