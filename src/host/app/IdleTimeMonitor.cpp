/*
 * Measures idle time with a single-shot timer that each input event starts over. An event filter
 * on the application object sees the input of all its windows; when the timer runs out, the
 * notification is posted and the timer rests until the next input. Counting happens only between
 * start() and stop().
 */
#include "app/IdleTimeMonitor.h"

#include "app/AppNotifications.h"
#include "core/NotificationCenter.h"
#include "core/NumericSetting.h"
#include "core/SettingsBundle.h"

#include <QCoreApplication>
#include <QEvent>

IdleTimeMonitor::IdleTimeMonitor(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // Minutes to milliseconds: 5 gives 300000, and the upper limit 35791 gives 2147460000, just
    // under the int's 2147483647.
    m_timer.setInterval(idleTimeMinutes() * 60 * 1000);
    connect(&m_timer, &QTimer::timeout, this, &IdleTimeMonitor::idleTimeReached);
    NotificationCenter::defaultCenter().addObserver(this, IdleTimeMinutesDidChangeNotif, [this](const Notification&) {
        // 0 turns the lock off: the running count stops rather than ending at once.
        m_timer.stop();
        m_timer.setInterval(idleTimeMinutes() * 60 * 1000);
        userActivity();
    });
}

IdleTimeMonitor::~IdleTimeMonitor()
{
    stop();
}

int IdleTimeMonitor::idleTimeMinutes()
{
    // The timer counts milliseconds in an int: more minutes would overflow it. 0 turns the lock off.
    return NumericSetting::readInt(IdleTimeMinutesKey, kDefaultIdleMinutes, 0, kMaxIdleMinutes);
}

// A count under way begins again with the new length; otherwise the length is only stored for the
// next input.
void IdleTimeMonitor::setIdleIntervalMs(int ms)
{
    m_timer.setInterval(ms);
    if (m_running && m_timer.isActive())
        m_timer.start();
}

void IdleTimeMonitor::start()
{
    if (m_running)
        return;
    m_running = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    userActivity();
}

void IdleTimeMonitor::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_timer.stop();
}

void IdleTimeMonitor::userActivity()
{
    // A zero interval would make the timer fire at the next turn of the event loop, so it means no
    // counting here.
    if (m_running && m_timer.interval() > 0)
        m_timer.start();
}

void IdleTimeMonitor::idleTimeReached()
{
    m_timer.stop();
    NotificationCenter::defaultCenter().postNotificationName(USER_IDLE_TIME_NOTIF);
}

bool IdleTimeMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Mere pointer movement does not count as activity. The filter only listens: the event goes on
    // to its receiver.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::Wheel:
        userActivity();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
