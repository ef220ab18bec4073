/*
 * Packs a packet's status into a notification's userInfo and reads it back, so that observers can
 * decide whether a posted packet concerns them. An observer registers for SYNC_POST_NOTIF, then
 * asks about one module and one table. That question passes only if the module was enabled first,
 * since the set of enabled modules starts empty. The set is shared by the process and guarded by
 * one mutex.
 */
#include "sync/SynchroMethods.h"

#include <QMutex>
#include <QSet>

namespace {

QMutex& modulesMutex()
{
    static QMutex m;
    return m;
}

// Modules are only ever inserted here, so an enabled one stays enabled until the process ends.
// Both accesses hold modulesMutex.
QSet<QString>& enabledModules()
{
    static QSet<QString> modules;
    return modules;
}

} // namespace

QVariantMap SynchroMethods::userInfoForStatus(const SynchroStatus& status)
{
    return {{StatusKey, QVariant::fromValue(status)}};
}

std::optional<SynchroStatus> SynchroMethods::synchroStatusFromNotification(const Notification& notification)
{
    const QVariant v = notification.userInfo.value(StatusKey);
    // A missing key gives an invalid QVariant. Without this check, value() would turn it into a
    // default SynchroStatus, which reads as a packet without error.
    if (v.metaType() != QMetaType::fromType<SynchroStatus>())
        return std::nullopt;
    return v.value<SynchroStatus>();
}

std::optional<SynchroStatus> SynchroMethods::getSynchroStatusForModuleAndNotification(const QString& module,
                                                                                      const Notification& notification)
{
    auto status = synchroStatusFromNotification(notification);
    if (!status || status->packet != module)
        return std::nullopt;
    return status;
}

void SynchroMethods::registerSyncNotificationsToWithSelector(QObject* observer, NotificationCenter::Handler handler)
{
    NotificationCenter::defaultCenter().addObserver(observer, SYNC_POST_NOTIF, std::move(handler));
}

void SynchroMethods::unRegisterSyncNotificationsFrom(QObject* observer)
{
    NotificationCenter::defaultCenter().removeObserver(observer, SYNC_POST_NOTIF);
}

void SynchroMethods::enableSyncNotificationModule(const QString& module)
{
    QMutexLocker lock(&modulesMutex());
    enabledModules().insert(module);
}

bool SynchroMethods::isSyncNotificationModuleEnabled(const QString& module)
{
    QMutexLocker lock(&modulesMutex());
    return enabledModules().contains(module);
}

bool SynchroMethods::shouldRefreshSyncNotificationModuleForTableWithNotification(const QString& module,
                                                                                const QString& table,
                                                                                const Notification& notification)
{
    if (!isSyncNotificationModuleEnabled(module))
        return false;
    const auto status = getSynchroStatusForModuleAndNotification(module, notification);
    // The table name must match exactly, case included.
    return status && !status->synchroHasError && status->tables.contains(table);
}
