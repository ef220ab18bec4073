/*
 * Takes widgets off the screen at once and leaves their deletion to the event loop; layoutItems
 * and replaceScrollContent send the widgets they displace through widget().
 */
#include "ui/XLNRetire.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

namespace XLNRetire {

void widget(QWidget* widget)
{
    if (!widget)
        return;
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void layoutItems(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            widget(w);
        else if (QLayout* nested = item->layout())
            layoutItems(nested);
        delete item;
    }
}

void replaceScrollContent(QScrollArea* area, QWidget* content)
{
    if (!area)
        return;
    // Taken out first, because setWidget() deletes the widget it replaces at once.
    QWidget* old = area->takeWidget();
    area->setWidget(content);
    if (old && old != content)
        widget(old);
}

} // namespace XLNRetire
