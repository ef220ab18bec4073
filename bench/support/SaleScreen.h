#pragma once

#include "retail/sale/ui/SalesContainerViewController.h"
#include "ui/controls/MenuItem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>

// The sale screen opened as its tile opens it, at the smallest screen the till runs on.
inline void openAsItsTileDoes(SalesContainerViewController* screen)
{
    screen->xlnDidConstruct();
    MenuItem item;
    screen->shouldOpenMenuItemFromViewController(&item, nullptr);
    screen->resize(1024, 768);
    screen->show();
    screen->didOpenMenuItemFromViewController(&item, nullptr);
    QCoreApplication::processEvents();
}

// Text typed key by key as a keyboard types it (any script).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}
