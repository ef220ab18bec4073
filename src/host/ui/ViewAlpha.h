#pragma once

#include <QSizePolicy>
#include <QWidget>

// Shows or hides a view while its place in the layout stays taken, so rows and areas do not jump.
inline void applyViewAlpha(QWidget* view, bool shown)
{
    if (!view)
        return;
    QSizePolicy policy = view->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    view->setSizePolicy(policy);
    view->setVisible(shown);
}
