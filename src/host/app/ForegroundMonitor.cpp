/*
 * Remembers across state changes whether the application was active and has since left, so that a
 * return to the front posts one notification however many states lay between.
 */
#include "app/ForegroundMonitor.h"

#include "app/AppNotifications.h"
#include "core/NotificationCenter.h"

#include <QGuiApplication>

ForegroundMonitor::ForegroundMonitor(QObject* parent)
    : QObject(parent)
{
}

// The unique connection keeps a second call from posting twice; the current state is read because
// an activation already past sends no signal.
void ForegroundMonitor::start()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &ForegroundMonitor::applicationStateChanged,
                Qt::UniqueConnection);
        m_wasActive = app->applicationState() == Qt::ApplicationActive;
    }
}

void ForegroundMonitor::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        // States before the first activation, as during start-up, are no departure.
        if (m_wasActive)
            m_leftForeground = true;
        return;
    }
    m_wasActive = true;
    if (!m_leftForeground)
        return;
    m_leftForeground = false;
    NotificationCenter::defaultCenter().postNotificationName(APP_WILL_ENTER_FOREGROUND_NOTIF);
}
