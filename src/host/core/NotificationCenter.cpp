/*
 * Keeps a mutex-guarded list of observer entries and delivers each post to those registered under
 * its exact name. A post copies the matching entries under the lock and runs handlers after
 * releasing it, so a handler may add, remove or post again without deadlocking on the
 * non-recursive mutex. Handlers of observers on the posting thread run before the post returns;
 * the others wait in an event queue.
 */
#include "core/NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler)
{
    if (!observer || !handler)
        return;
    QMutexLocker lock(&m_mutex);
    m_entries.append({observer, observer->thread(), name, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name)
{
    QMutexLocker lock(&m_mutex);
    // An empty name drops every registration of this observer. Entries whose observer is already
    // destroyed go too, whatever their name.
    m_entries.removeIf([&](const Entry& e) {
        return e.observer.isNull() || (e.observer == observer && (name.isEmpty() || e.name == name));
    });
}

void NotificationCenter::postNotificationName(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    const Notification n{name, object, userInfo};
    QList<Entry> targets;
    {
        QMutexLocker lock(&m_mutex);
        m_entries.removeIf([](const Entry& e) { return e.observer.isNull(); });
        for (const Entry& e : m_entries) {
            if (e.name == name)
                targets.append(e);
        }
    }
    for (const Entry& e : targets) {
        if (e.thread == QThread::currentThread()) {
            // Tested right before the call because an earlier handler in this loop may have
            // destroyed this observer.
            if (e.observer)
                e.handler(n);
        } else {
            QPointer<QObject> guard = e.observer;
            Handler h = e.handler;
            // The observer is tested where it is delivered: here it could go between the test and the post.
            // A GUI observer's notification goes by the application object, which outlives its loop.
            QObject* app = QCoreApplication::instance();
            QObject* o = app && e.thread == app->thread() ? app : guard.data();
            if (o)
                QMetaObject::invokeMethod(o, [guard, h, n] { if (guard) h(n); }, Qt::QueuedConnection);
        }
    }
}

int NotificationCenter::observerCount(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Entry& e : m_entries)
        n += (!e.observer.isNull() && e.name == name) ? 1 : 0;
    return n;
}
