#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QThread;

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// The one notification centre, keyed by the system's notification names. An observer is a QObject:
// its blocks run on the observer's own thread (at once when posted there, queued otherwise) and are
// dropped when the observer is destroyed.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    void addObserver(QObject* observer, const QString& name, Handler handler);
    void removeObserver(QObject* observer, const QString& name = {});
    void postNotificationName(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    int observerCount(const QString& name);

private:
    struct Entry {
        QPointer<QObject> observer;
        // Taken at registration, so a post from another thread never touches an observer being destroyed.
        QThread* thread = nullptr;
        QString name;
        Handler handler;
    };
    QMutex m_mutex;
    QList<Entry> m_entries;
};

// `postNotificationNamed:forMainModel:`: posts a notification with a record or value as its object.
inline void postNotificationNamed(const QString& name, const QVariant& mainModel = {})
{
    NotificationCenter::defaultCenter().postNotificationName(name, mainModel);
}
