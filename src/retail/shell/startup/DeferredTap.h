#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>

// Runs a button's action from the event loop, after the tap's own event handling is over: the action may
// rebuild the list that owns the tapped button (a reload deletes its cells at once). Nothing runs when
// `owner` is gone by then.
template <class Action>
void connectDeferredTap(QAbstractButton* button, QObject* owner, Action action)
{
    QObject::connect(button, &QAbstractButton::clicked, owner, [guard = QPointer<QObject>(owner), action] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, action] {
                if (guard)
                    action();
            },
            Qt::QueuedConnection);
    });
}
