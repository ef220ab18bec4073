#pragma once

#include <QObject>

// Turns the platform's application states into APP_WILL_ENTER_FOREGROUND_NOTIF: posted when the
// application becomes active after it was hidden, suspended or inactive (not at the first activation).
class ForegroundMonitor : public QObject {
    Q_OBJECT
public:
    explicit ForegroundMonitor(QObject* parent = nullptr);
    void start();
    void applicationStateChanged(Qt::ApplicationState state);

private:
    bool m_wasActive = false;
    bool m_leftForeground = false;
};
