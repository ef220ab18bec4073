#include "retail/shell/ui/AppMainRTViewController.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalFormatters.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "records/Iuser.h"
#include "records/Store.h"
#include "retail/checkout/ui/UnbookedCardApprovals.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/OpenRegisterOwner.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/startup/SalesReportInfoObject.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNTwoLineLabel.h"
#include "ui/controls/MenuItem.h"
#include "ui/controls/MenuViewController.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kBadgeHeight = 52;
constexpr int kMarkSide = 36;
} // namespace

AppMainRTViewController::AppMainRTViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void AppMainRTViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);

    // The status bar: where and on which register the user works, its state, the time, and the user badge.
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    m_storeLabel = new XLNTwoLineLabel(view());
    m_storeLabel->setObjectName(QStringLiteral("statusStoreLabel"));
    m_registerLabel = new XLNLabel(view());
    m_registerLabel->setObjectName(QStringLiteral("statusRegisterLabel"));
    m_registerStateLabel = new XLNLabel(view());
    m_registerStateLabel->setObjectName(QStringLiteral("statusRegisterStateLabel"));
    // "Open by <name>" takes a second line rather than push the badge off a 1024 px screen.
    m_registerStateLabel->setWordWrap(true);
    m_registerStateLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_registerStateLabel->setAlignment(Qt::AlignCenter);
    m_registerStateLabel->setMinimumHeight(32);
    m_clockLabel = new XLNLabel(view());
    m_clockLabel->setObjectName(QStringLiteral("statusClockLabel"));
    m_clockLabel->setAdjustsFontSizeToFitWidth(true);
    m_clockLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The place takes the room the clock and the badge leave: the store on two lines at most, and under it
    // the register with its state, so that a long store name or "Open by <name>" never pushes the badge
    // off a 1024 px screen. The clock keeps the width of a whole date.
    m_storeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* place = new QVBoxLayout;
    place->setSpacing(2);
    place->addWidget(m_storeLabel);
    auto* registerRow = new QHBoxLayout;
    registerRow->setSpacing(12);
    registerRow->addWidget(m_registerLabel);
    registerRow->addWidget(m_registerStateLabel, 0, Qt::AlignVCenter);
    registerRow->addStretch(1);
    place->addLayout(registerRow);
    top->addLayout(place, 1);
    top->addWidget(m_clockLabel, 0, Qt::AlignVCenter);
    auto* clock = new QTimer(this);
    clock->setInterval(15 * 1000);
    connect(clock, &QTimer::timeout, this, [this] { updateStatusBar(); });
    clock->start();
    m_usersView = new XLNView(view());
    m_usersView->setObjectName(QStringLiteral("usersView"));
    m_usersView->setAttribute(Qt::WA_StyledBackground, true);
    m_usersView->setFixedHeight(kBadgeHeight);
    auto* badge = new QHBoxLayout(m_usersView);
    badge->setContentsMargins(8, 8, 12, 8);
    badge->setSpacing(10);
    // The whole badge is one touch target: the button fills it, under the mark, the name and the arrow.
    m_usersButton = new XLNButton(m_usersView);
    m_usersButton->setObjectName(QStringLiteral("usersButton"));
    m_usersButton->setCursor(Qt::PointingHandCursor);
    m_usersView->installEventFilter(this);
    view()->installEventFilter(this);
    m_userImageView = new XLNImageView(m_usersView);
    m_userImageView->setObjectName(QStringLiteral("userImageView"));
    m_userImageView->setFixedSize(kMarkSide, kMarkSide);
    m_userImageView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_userLabel = new XLNLabel(m_usersView);
    m_userLabel->setObjectName(QStringLiteral("userLabel"));
    m_userLabel->setElidesAtEnd(true);
    m_userArrowImageView = new XLNImageView(m_usersView);
    m_userArrowImageView->setFixedSize(18, 18);
    m_userArrowImageView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (QWidget* w : {static_cast<QWidget*>(m_userImageView), static_cast<QWidget*>(m_userLabel),
                       static_cast<QWidget*>(m_userArrowImageView)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->addWidget(m_userImageView);
    badge->addWidget(m_userLabel, 1);
    badge->addWidget(m_userArrowImageView);
    connect(m_usersButton, &QPushButton::clicked, this, [this] { didUsersButtonTapped(m_usersButton); });
    top->addWidget(m_usersView);
    layout->addLayout(top);

    m_menuContainerView = new XLNView(view());
    m_menuContainerView->setObjectName(QStringLiteral("menuContainerView"));
    layout->addWidget(m_menuContainerView, 1);
}

bool AppMainRTViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::Resize && m_userLabel) {
        fitBadgeWidth();
        fitStateChip();
    }
    if (watched == m_usersView && event->type() == QEvent::Resize && m_usersButton) {
        m_usersButton->setGeometry(m_usersView->rect().adjusted(1, 1, -1, -1));
        m_usersButton->lower();
    }
    return XLNViewController::eventFilter(watched, event);
}

void AppMainRTViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    registerNotification(GlobalsDelegateObject::UpdateCurrentUserNotif);
    registerNotification(GlobalsRetail::UpdatePosTranMasterNotif);
    auto* menu = newViewController<MenuViewController>();
    menu->applyMainMenuType(3);
    m_menuViewController = menu;
    setChildViewControllerToView(menu, m_menuContainerView);
    menu->addMenuItemDelegate(this);
    updateCurrentAttendance();
}

void AppMainRTViewController::viewDidAppearForFirstTime()
{
    XLNViewController::viewDidAppearForFirstTime();
    // Before any sale of this run: approvals still waiting now belong to no sale that can book them.
    UnbookedCardApprovals::showIfAny(this);
    SalesReportInfoObject::learnCountedItemsInBackground(this);
}

void AppMainRTViewController::updateStatusBar()
{
    if (!m_storeLabel)
        return;
    const QString storeCode = Globals::sharedSingletonInstance().storeCode();
    static_cast<XLNTwoLineLabel*>(m_storeLabel)->setFullText(Store::getDescrForStoreCode(storeCode));
    const auto reg = PosPerStore::globalPosPerStore();
    m_registerLabel->setText(reg ? Language::translate(QStringLiteral("statusRegister"))
                                       .arg(reg->descr().isEmpty() ? reg->cash_register() : reg->descr())
                                 : QString());
    const bool open = GlobalsRetail::hasValidPosTranMaster();
    // Open in another user's shift: it is open, and whose it is tells who works on it.
    const QString otherCashier = otherCashierNameOfOpenRegister();
    m_registerStateLabel->setText(
        !otherCashier.isEmpty()
            ? Language::translate(QStringLiteral("statusRegisterOpenBy")).arg(otherCashier)
            : Language::translate(open ? QStringLiteral("statusRegisterOpen") : QStringLiteral("statusRegisterClosed")));
    m_registerStateLabel->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 8px; padding: 4px 12px; }")
            .arg(Theme::cssColor(open ? CashierColorName : NotOpenedColorName),
                 Theme::cssColor(QStringLiteral("accentTextColor"))));
    const QDateTime now = QDateTime::currentDateTime();
    m_clockLabel->setText(GlobalFormatters::displayDateFormatter().stringFromDate(now) + QLatin1Char('\n')
                          + GlobalFormatters::displayTimeFormatter().stringFromDate(now));
    fitStateChip();
}

void AppMainRTViewController::fitStateChip()
{
    // On one line where the bar has room; a second line only when it has not (the chip's padding is 12 px
    // each side).
    const int oneLine = m_registerStateLabel->fontMetrics().horizontalAdvance(m_registerStateLabel->text()) + 26;
    m_registerStateLabel->setMinimumWidth(std::min(oneLine, view()->width() * 55 / 100));
}

void AppMainRTViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    updateStatusBar();
}

void AppMainRTViewController::applySkin()
{
    XLNViewController::applySkin();
    if (!m_usersView)
        return;
    m_storeLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_registerLabel->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    m_registerStateLabel->applyThemeFontName(QStringLiteral("fontButton"));
    // Its line and the chip's padding (4 px above and below) whole.
    m_registerStateLabel->setMinimumHeight(std::max(32, m_registerStateLabel->fontMetrics().height() + 10));
    m_clockLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    // The whole date at its own size: the clock gives up no room to the names beside it.
    m_clockLabel->setMinimumWidth(m_clockLabel->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 8);
    m_usersView->setStyleSheet(
        QStringLiteral("#usersView { background-color: %1; border: 1px solid %2; border-radius: 9px; }")
            .arg(Theme::cssColor(QStringLiteral("userViewBackgroundColor")),
                 Theme::cssColor(QStringLiteral("textFieldBorderColor"))));
    m_userLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_userLabel->applyThemeFontName(QStringLiteral("fontButton"));
    m_userArrowImageView->applyImageName(QStringLiteral("downArrowButton"));
    m_userArrowImageView->applyTintColorName(QStringLiteral("userViewArrowBackgroundColor"));
    m_userImageView->applyImageName(QStringLiteral("user"));
    m_userImageView->applyTintColorName(QStringLiteral("accentTextColor"));
    // The kit's pressed state darkens the badge, so a touch shows.
    m_usersButton->applyThemeBackgroundColorName(QStringLiteral("userViewBackgroundColor"));
    applyUserImageColor();
    fitBadgeWidth();
}

void AppMainRTViewController::fitBadgeWidth()
{
    // The badge grows with the name rather than squeezing it under the mark.
    // Up to a quarter of the screen; a longer name ends in "…" (the whole name is the tool tip).
    const int needed = m_userLabel->fontMetrics().horizontalAdvance(m_userLabel->text()) + kMarkSide + 18 + 60;
    const int most = std::max(220, view()->width() / 4);
    m_usersView->setFixedWidth(std::min(std::max(220, needed), most));
    m_userLabel->setToolTip(m_userLabel->text());
}

void AppMainRTViewController::applyUserImageColor()
{
    if (!m_userImageView)
        return;
    m_userImageView->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                                       .arg(Theme::cssColor(m_userImageColorName))
                                       .arg(kMarkSide / 2));
}

void AppMainRTViewController::updateCurrentAttendance()
{
    const QString iuserCode = Globals::sharedSingletonInstance().iuserCode();
    if (m_userLabel) {
        m_userLabel->setText(Iuser::getDescrForIuser(Iuser::cachedIuserWithCode(iuserCode)));
        fitBadgeWidth();
    }
    m_userImageColorName = GlobalsRetail::hasValidPosTranMaster() ? CashierColorName : NotOpenedColorName;
    applyUserImageColor();
    updateStatusBar();
}

void AppMainRTViewController::notificationCenter(const Notification& notification)
{
    XLNViewController::notificationCenter(notification);
    if (notification.name == GlobalsDelegateObject::UpdateCurrentUserNotif
        || notification.name == GlobalsRetail::UpdatePosTranMasterNotif)
        updateCurrentAttendance();
}

XLNViewController* AppMainRTViewController::didUsersButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    XLNViewController* startup = newFromXib<UserStartupRTViewController>();
    // Narrow and as tall as the screen: the cashier, the totals and the salesmen each keep readable rows.
    TopContainerViewController::presentVCWithSizeFromVC(startup, TopContainerViewController::NarrowTall, this);
    return startup;
}

bool AppMainRTViewController::shouldSelectMenuItemFromCollectionViewAtIndexPath(MenuItem* item,
                                                                               QWidget* collectionView,
                                                                               const XLNIndexPath& indexPath)
{
    Q_UNUSED(collectionView);
    Q_UNUSED(indexPath);
    // Screens in a top container open over the tile, which stays marked while they open.
    return item && item->topContainer;
}

void AppMainRTViewController::didOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting)
{
    Q_UNUSED(presenting);
    if (!item || !item->mainViewController)
        return;
    XLNViewController* screen = item->mainViewController;
    if (TopContainerViewController* container = screen->topContainerViewController()) {
        if (XLNViewController* shown = container->containerXLNViewController())
            screen = shown;
    }
    // A stack whose screens show their own bars: its first screen carries the title and the way home.
    if (auto* stack = qobject_cast<XLNNavigationController*>(screen);
        stack && !stack->isNavigationBarAlwaysHidden() && stack->rootViewController())
        screen = stack->rootViewController();
    XLNNavigationItem* navigationItem = screen->xlnNavigationItem();
    // A screen with its own bar items knows its title; the others get the menu's caption and a way home.
    if (navigationItem->leftNavigationItemType() != XLNNavigationItem::NoItem
        || navigationItem->rightNavigationItemType() != XLNNavigationItem::NoItem)
        return;
    navigationItem->applyNavigationTitle(item->menuLabel);
    navigationItem->addNavigationItemTypeWithImageNameFromImageBundlePath(XLNNavigationItem::Close,
                                                                         QStringLiteral("homeIcon"), 3);
}
