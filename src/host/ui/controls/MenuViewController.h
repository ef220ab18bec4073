#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/MenuItem.h"
#include "ui/controls/MenuItemDelegate.h"
#include "ui/controls/ModelDataPickerObjectDelegate.h"

class DataPickerCollectionViewController;

// The main menu: tiles of the entries in the menu data the logged-in user may use. A tap makes the entry's
// registered screen, asks whether it may open (listeners and the screen itself), opens it in a top container
// or on the navigation controller, and tells them it opened.
class MenuViewController : public XLNViewController, public ModelDataPickerObjectDelegate {
    Q_OBJECT
public:
    static inline const QString DefaultMenuFile = QStringLiteral(":/menu.json");

    explicit MenuViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void notificationCenter(const Notification& notification) override;

    // The host's menu kinds (kept for the callers that name one).
    void applyMainMenuType(int type) { m_menuType = type; }
    int mainMenuType() const { return m_menuType; }

    void addMenuItemDelegate(MenuItemDelegate* delegate);
    void removeMenuItemDelegate(MenuItemDelegate* delegate);

    // Reads the menu data (DefaultMenuFile unless another file is given) and shows the entries allowed.
    bool loadMenuFromFile(const QString& path = DefaultMenuFile, Error* error = nullptr);
    void loadMenuItems(const QList<std::shared_ptr<MenuItem>>& items);
    // Shows the entries again for the user logged in now.
    void reloadMenu();
    QList<std::shared_ptr<MenuItem>> allMenuItems() const { return m_allItems; }
    QList<std::shared_ptr<MenuItem>> visibleMenuItems() const { return m_visibleItems; }
    // Whether the logged-in user may see the entry (its access flag set on the user's record).
    virtual bool isMenuItemAllowed(const MenuItem& item) const;

    DataPickerCollectionViewController* mainMenuCollectionView() const { return m_tiles; }

    // A tap on the tile at index; answers whether a screen opened.
    bool didSelectMenuItemAtIndex(int index);
    bool openMenuItem(const std::shared_ptr<MenuItem>& item, int index = -1);

    void modelDataPickerObjectSenderDidSelectModelDataPickerObject(
        QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry) override;

private:
    QList<MenuItemDelegate*> liveDelegates() const;

    QList<std::shared_ptr<MenuItem>> m_allItems;
    QList<std::shared_ptr<MenuItem>> m_visibleItems;
    QList<DelegatePointer<MenuItemDelegate>> m_delegates;
    DataPickerCollectionViewController* m_tiles;
    int m_menuType = 0;
};
