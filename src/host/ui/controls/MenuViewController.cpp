/*
 * Builds the main menu's tiles from the loaded entries and opens the screen behind a tapped one.
 * The full list is kept as loaded; reloadMenu filters it for the current user and gives each tile
 * its index in the filtered list, which is how a tap finds its entry again. The filter runs after
 * a load and after a notification that the user changed. Opening a screen goes from the registry,
 * through the delegates' answers, to a navigation push or a top container.
 */
#include "ui/controls/MenuViewController.h"

#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/DataPickerCollectionViewCell.h"
#include "ui/controls/DataPickerCollectionViewController.h"

#include <QVBoxLayout>

MenuViewController::MenuViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_tiles(newFromXib<DataPickerCollectionViewController>())
{
    // Large framed tiles sharing the screen's width, never smaller than a thumb's comfortable target.
    m_tiles->applyItemSize(QSize(176, 140));
    m_tiles->applyFillsWidth(true);
    m_tiles->setDelegate(this);
    setChildViewControllerToView(m_tiles, view());
}

void MenuViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    registerNotification(Globals::UpdateCurrentUserNotif);
    // Entries set before the view loads are kept; the default file is read only when there are
    // none. A failed load is logged and the menu stays empty.
    if (m_allItems.isEmpty()) {
        Error error;
        if (!loadMenuFromFile(DefaultMenuFile, &error))
            qWarning("main menu: %s", qPrintable(error.detail()));
    }
}

void MenuViewController::notificationCenter(const Notification& notification)
{
    XLNViewController::notificationCenter(notification);
    if (notification.name == Globals::UpdateCurrentUserNotif)
        reloadMenu();
}

void MenuViewController::addMenuItemDelegate(MenuItemDelegate* delegate)
{
    if (!delegate)
        return;
    // A delegate listed twice would be asked and told twice for one tap, so a repeated add does
    // nothing.
    for (const auto& d : m_delegates) {
        if (d.get() == delegate)
            return;
    }
    m_delegates.append(DelegatePointer<MenuItemDelegate>(delegate));
}

void MenuViewController::removeMenuItemDelegate(MenuItemDelegate* delegate)
{
    m_delegates.removeIf([delegate](const DelegatePointer<MenuItemDelegate>& d) { return d.get() == delegate; });
}

// Leaves out delegates whose pointer has become null, so callers can use the result without
// checking each one.
QList<MenuItemDelegate*> MenuViewController::liveDelegates() const
{
    QList<MenuItemDelegate*> out;
    for (const auto& d : m_delegates) {
        if (MenuItemDelegate* live = d.get())
            out.append(live);
    }
    return out;
}

bool MenuViewController::loadMenuFromFile(const QString& path, Error* error)
{
    Error failure;
    const auto items = MenuItem::loadMenuItemsFromFile(path, &failure);
    // Returning before loadMenuItems leaves the entries and tiles of an earlier load in place.
    if (failure) {
        setError(error, failure);
        return false;
    }
    loadMenuItems(items);
    return true;
}

void MenuViewController::loadMenuItems(const QList<std::shared_ptr<MenuItem>>& items)
{
    m_allItems = items;
    reloadMenu();
}

// An entry without an access flag is allowed even when nobody is logged in; one with a flag needs
// a user. The flag is queried on each call, so a changed right shows at the next reloadMenu.
bool MenuViewController::isMenuItemAllowed(const MenuItem& item) const
{
    if (item.access.isEmpty())
        return true;
    const QString user = Globals::sharedSingletonInstance().iuserCode();
    if (user.isEmpty())
        return false;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // The flag names a column: only a column the user table really has goes into the statement.
    if (!db.columnsOfTable(QStringLiteral("iuser")).contains(item.access)) {
        // The start names a column the database lacks; the entry stays hidden, as a right not granted.
        qWarning("main menu: entry %s needs the user flag iuser.%s, which the database lacks", qPrintable(item.itemId),
                 qPrintable(item.access));
        return false;
    }
    // A column name cannot be a bound parameter, so it is put into the text after the check above,
    // while the user code is bound. No row, a null flag or a value other than 1 hides the entry.
    const Rows rows = db.query(QStringLiteral("SELECT \"%1\" AS flag FROM iuser WHERE code = ?").arg(item.access),
                               {user});
    return !rows.isEmpty() && rows.first().value(QStringLiteral("flag")).toInt() == 1;
}

void MenuViewController::reloadMenu()
{
    m_visibleItems.clear();
    ModelDataPickerObjectList tiles;
    for (const auto& item : std::as_const(m_allItems)) {
        if (!isMenuItemAllowed(*item))
            continue;
        // The codeid is the place among the visible entries, not among all of them: with the
        // second of three entries hidden, the third gets 1. The tile and the item must be appended
        // together, or taps would open the wrong entry.
        auto tile = ModelDataPickerObject::initWithCodeidAndTranslationKey(static_cast<int>(m_visibleItems.size()),
                                                                           item->menuLabel);
        tile->setImageName(item->imageName);
        tile->setCode(item->itemId);
        tiles.append(tile);
        m_visibleItems.append(item);
    }
    m_tiles->applyDataPickerArray(tiles);
}

void MenuViewController::modelDataPickerObjectSenderDidSelectModelDataPickerObject(
    QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    if (sender == m_tiles && entry)
        didSelectMenuItemAtIndex(entry->codeid());
}

bool MenuViewController::didSelectMenuItemAtIndex(int index)
{
    if (index < 0 || index >= m_visibleItems.size())
        return false;
    return openMenuItem(m_visibleItems.at(index), index);
}

bool MenuViewController::openMenuItem(const std::shared_ptr<MenuItem>& item, int index)
{
    if (!item)
        return false;
    XLNViewController* screen = ViewControllerRegistry::instantiate(item->storyboardName, item->identifier);
    if (!screen) {
        qWarning("main menu: no screen registered for %s/%s", qPrintable(item->storyboardName),
                 qPrintable(item->identifier));
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, item->menuLabel,
                                          QStringLiteral("alertMessageMenuScreenNotAvailable"), this);
        return false;
    }
    // Set before the delegates are called, because they are handed only the item and reach the new
    // screen through it.
    item->mainViewController = screen;

    const QList<MenuItemDelegate*> delegates = liveDelegates();
    const XLNIndexPath indexPath{0, index};
    // Every listener is called even after one has answered true; a single true is enough to select
    // the tile. With the default index of -1 the path carries -1 too.
    for (MenuItemDelegate* d : delegates) {
        if (d->shouldSelectMenuItemFromCollectionViewAtIndexPath(item.get(), m_tiles, indexPath)) {
            if (auto* cell = m_tiles->cellForItemAtIndex(index))
                cell->setSelected(true);
        }
    }
    // The screen itself is asked last, and only whether it may open; it takes no part in the
    // selection round above.
    QList<MenuItemDelegate*> asked = delegates;
    if (auto* own = dynamic_cast<MenuItemDelegate*>(screen))
        asked.append(own);
    for (MenuItemDelegate* d : asked) {
        // The first refusal ends the round, so later delegates are not asked. The item lets go of
        // the screen and the tile loses its selected look; deleteLater puts off the destruction
        // until control is back in the event loop, as the refusal may come from the screen itself.
        if (!d->shouldOpenMenuItemFromViewController(item.get(), this)) {
            item->mainViewController = nullptr;
            if (auto* cell = m_tiles->cellForItemAtIndex(index))
                cell->setSelected(false);
            screen->deleteLater();
            return false;
        }
    }

    XLNNavigationController* navigation = xlnNavigationController();
    // An entry meant for the navigation controller still opens in a top container when the menu
    // has no navigation controller.
    if (!item->topContainer && navigation)
        navigation->pushViewController(screen);
    else
        TopContainerViewController::presentVCWithSizeFromVC(screen, item->sizeCode, this);
    if (auto* cell = m_tiles->cellForItemAtIndex(index))
        cell->setSelected(false);
    for (MenuItemDelegate* d : asked)
        d->didOpenMenuItemFromViewController(item.get(), this);
    return true;
}
