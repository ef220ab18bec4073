#pragma once

#include <QList>

class QLayout;
class QScrollArea;
class QWidget;

// The one way the kit takes widgets away. A widget may be the very one whose event or signal is running
// (the tile or button the finger just lifted from, whose handler rebuilt the list it sits in): deleting it
// there frees the object that Qt returns into. So a widget leaves the screen at once (hidden, out of its
// layout) and is deleted once the running event has returned.
namespace XLNRetire {

void widget(QWidget* widget);

template <typename T>
void widgets(const QList<T*>& list)
{
    for (T* w : list)
        widget(w);
}

// Empties a layout: its widgets retire, its other items (spacers, nested layouts with their widgets) go.
void layoutItems(QLayout* layout);

// Puts `content` into the scroll area; the previous content retires instead of being deleted at once.
void replaceScrollContent(QScrollArea* area, QWidget* content);

} // namespace XLNRetire
