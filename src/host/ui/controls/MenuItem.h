#pragma once

#include "core/Error.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class XLNViewController;

// An entry of the main menu, read from the menu data (resources/menu.json): the screen it opens is named by
// a storyboard name and identifier registered with ViewControllerRegistry.
class MenuItem {
public:
    QString itemId;
    // The caption's translation key.
    QString menuLabel;
    QString imageName;
    QString storyboardName;
    QString identifier;
    // Shown in a top container of sizeCode; otherwise pushed on the menu's navigation controller.
    bool topContainer = false;
    int sizeCode = 4;
    // The user flag (a column of the user's record, such as "cashier") that must be set to see the entry;
    // empty for everyone.
    QString access;
    // The screen of the last tap, while it lives.
    QPointer<XLNViewController> mainViewController;

    // The entries of a menu file, in file order. Entries without an id or a screen are refused.
    static QList<std::shared_ptr<MenuItem>> loadMenuItemsFromFile(const QString& path, Error* error = nullptr);
};
