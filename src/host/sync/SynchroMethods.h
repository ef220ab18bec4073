#pragma once

#include "core/NotificationCenter.h"
#include "sync/SynchroStatus.h"

#include <QObject>
#include <QString>

#include <optional>

// Posted after every packet, with the packet's SynchroStatus in the userInfo.
inline const QString SYNC_POST_NOTIF = QStringLiteral("SYNC_POST_NOTIF");
// Posted after the initial packet, whether it succeeded or not (then `synchroHasError` and `error_text`).
inline const QString SYNC_COMPLETED_INITIALIZATION_NOTIF = QStringLiteral("SYNC_COMPLETED_INITIALIZATION_NOTIF");
// Modules (packet names) whose statuses the notifications carry.
inline const QString SYNC_LOG_INITIAL_PACKET = QStringLiteral("initial");
inline const QString SYNC_LOG_OTHER = QStringLiteral("other");

// Reading the synchroniser's notifications.
class SynchroMethods {
public:
    // The userInfo key of the status.
    static inline const QString StatusKey = QStringLiteral("SynchroStatus");

    static QVariantMap userInfoForStatus(const SynchroStatus& status);
    static std::optional<SynchroStatus> synchroStatusFromNotification(const Notification& notification);
    // The status the notification carries when it is of that module (packet name); nothing otherwise.
    static std::optional<SynchroStatus> getSynchroStatusForModuleAndNotification(const QString& module,
                                                                                 const Notification& notification);

    // Delivers SYNC_POST_NOTIF to the observer (on its own thread) until it is unregistered or destroyed.
    static void registerSyncNotificationsToWithSelector(QObject* observer, NotificationCenter::Handler handler);
    static void unRegisterSyncNotificationsFrom(QObject* observer);

    // A module whose table changes observers want to follow.
    static void enableSyncNotificationModule(const QString& module);
    static bool isSyncNotificationModuleEnabled(const QString& module);
    // Yes when the module is enabled and the notification's status, of that module and without error,
    // changed the table.
    static bool shouldRefreshSyncNotificationModuleForTableWithNotification(const QString& module, const QString& table,
                                                                           const Notification& notification);
};
