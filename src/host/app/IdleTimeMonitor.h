#pragma once

#include <QObject>
#include <QTimer>

// Watches the whole application's input; after the idle limit without any it posts USER_IDLE_TIME_NOTIF,
// once, and waits for the next input before it counts again (a lock screen left alone is not re-locked
// every few minutes).
class IdleTimeMonitor : public QObject {
    Q_OBJECT
public:
    static inline const QString IdleTimeMinutesKey = QStringLiteral("IdleTimeMinutes");
    // Posted by the settings after the limit changed: the watch counts the new limit from now on.
    static inline const QString IdleTimeMinutesDidChangeNotif = QStringLiteral("IdleTimeMinutesDidChange");
    static constexpr int kDefaultIdleMinutes = 5;
    // The most minutes whose milliseconds fit the timer's int.
    static constexpr int kMaxIdleMinutes = 35791;

    explicit IdleTimeMonitor(QObject* parent = nullptr);
    ~IdleTimeMonitor() override;

    // Installs the filter on the application and starts counting.
    void start();
    void stop();
    // The limit from the settings; 0 or less switches the notification off.
    static int idleTimeMinutes();
    void setIdleIntervalMs(int ms);
    int idleIntervalMs() const { return m_timer.interval(); }
    bool isCounting() const { return m_timer.isActive(); }

    // The timer's end: posts the notification.
    void idleTimeReached();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void userActivity();
    QTimer m_timer;
    bool m_running = false;
};
