#pragma once

#include <QString>

// Posted once per idle period: no touch, click or key for the idle limit ("IdleTimeMinutes").
inline const QString USER_IDLE_TIME_NOTIF = QStringLiteral("USER_IDLE_TIME_NOTIF");
// Posted when the application becomes active again after it was hidden or inactive.
inline const QString APP_WILL_ENTER_FOREGROUND_NOTIF = QStringLiteral("APP_WILL_ENTER_FOREGROUND_NOTIF");
inline const QString UIApplicationWillEnterForegroundNotification = APP_WILL_ENTER_FOREGROUND_NOTIF;
