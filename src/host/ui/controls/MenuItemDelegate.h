#pragma once

#include "ui/XLNViewController.h"

class MenuItem;

// What the main menu asks and tells about a tapped entry. The menu's listeners (addMenuItemDelegate) and
// the entry's own screen, when it takes this role, are asked; one refusal keeps the screen closed.
class MenuItemDelegate {
public:
    virtual ~MenuItemDelegate() = default;
    // The tile was tapped; the screen is made (item->mainViewController). True gives the tile the selected look.
    virtual bool shouldSelectMenuItemFromCollectionViewAtIndexPath(MenuItem* item, QWidget* collectionView,
                                                                   const XLNIndexPath& indexPath)
    {
        Q_UNUSED(item); Q_UNUSED(collectionView); Q_UNUSED(indexPath);
        return false;
    }
    virtual bool shouldOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting)
    {
        Q_UNUSED(item); Q_UNUSED(presenting);
        return true;
    }
    virtual void didOpenMenuItemFromViewController(MenuItem* item, XLNViewController* presenting)
    {
        Q_UNUSED(item); Q_UNUSED(presenting);
    }
};
