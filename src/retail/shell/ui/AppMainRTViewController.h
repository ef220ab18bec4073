/*
 * Declares a screen that keeps the menu in a container view, shows a status bar of four labels and
 * carries a user badge made of a button, an image, a label and an arrow. The accessors hand out
 * the screen's own widgets, whose pointers start as null, so callers must not use them before the
 * view is built. Two public calls, updateCurrentAttendance and updateStatusBar, let other code ask
 * for a refresh of the badge and of the status bar.
 */
#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/MenuItemDelegate.h"
#include "ui/controls/MenuViewController.h"

#include <QPointer>

class MenuViewController;

// The main screen after a login: the host's menu and the user badge, whose colour tells whether the
// logged-in user works on the open register. The badge opens the cashier start-up screen.
class AppMainRTViewController : public XLNViewController, public MenuItemDelegate {
    Q_OBJECT
public:
    // Both constants are names of theme colours, not colour values; userImageColorName answers in
    // the same terms, so a caller can compare its result with them.
    static inline const QString CashierColorName = QStringLiteral("currentUserCashierBackground");
    static inline const QString NotOpenedColorName = QStringLiteral("currentUserNotOpenedBackground");

    explicit AppMainRTViewController(QWidget* parent = nullptr);

    XLNView* menuContainerView() const { return m_menuContainerView; }
    // Answers null once the menu's controller has been destroyed, even if it existed before.
    MenuViewController* menuViewController() const { return m_menuViewController; }
    XLNButton* usersButton() const { return m_usersButton; }
    XLNView* usersView() const { return m_usersView; }
    XLNImageView* userImageView() const { return m_userImageView; }
    XLNLabel* userLabel() const { return m_userLabel; }
    XLNImageView* userArrowImageView() const { return m_userArrowImageView; }
    // The theme colour the badge's mark shows now.
    QString userImageColorName() const { return m_userImageColorName; }

    // Answers the screen it presented.
    XLNViewController* didUsersButtonTapped(QObject* sender);
    void updateCurrentAttendance();

    // The status bar above the tiles.
    XLNLabel* storeLabel() const { return m_storeLabel; }
    XLNLabel* registerLabel() const { return m_registerLabel; }
    XLNLabel* registerStateLabel() const { return m_registerStateLabel; }
    XLNLabel* clockLabel() const { return m_clockLabel; }
    void updateStatusBar();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppearForFirstTime() override;
    void applySkin() override;
    void applyLanguage() override;
    void notificationCenter(const Notification& notification) override;

    bool shouldSelectMenuItemFromCollectionViewAtIndexPath(MenuItem* item, QWidget* collectionView,
                                                           const XLNIndexPath& indexPath) override;
    void didOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting) override;

protected:
    // Qt calls this for objects the screen was installed on as a filter; answering true keeps the
    // event from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyUserImageColor();
    void fitBadgeWidth();
    void fitStateChip();

    XLNLabel* m_storeLabel = nullptr;
    XLNLabel* m_registerLabel = nullptr;
    XLNLabel* m_registerStateLabel = nullptr;
    XLNLabel* m_clockLabel = nullptr;
    XLNView* m_menuContainerView = nullptr;
    // Unlike the raw pointers around it, this one clears itself when the controller is destroyed,
    // so test it before each use.
    QPointer<MenuViewController> m_menuViewController;
    XLNButton* m_usersButton = nullptr;
    XLNView* m_usersView = nullptr;
    XLNImageView* m_userImageView = nullptr;
    XLNLabel* m_userLabel = nullptr;
    XLNImageView* m_userArrowImageView = nullptr;
    // Until something sets another name, the badge counts as not working on an open register.
    QString m_userImageColorName = NotOpenedColorName;
};
