#pragma once

#include "location/MapCoordinate.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QGeoPositionInfo;
class QGeoPositionInfoSource;

// Where the device is. The platform's position source (Qt Positioning) gives it where the system has one;
// otherwise, or until its first fix, the fixed position of the setting `DevicePosition`
// ("37.9757,23.7339", quoted or not: a till stays where it was put). The store map shows it and centres on
// it. A value that is no position is logged once.
class DevicePosition : public QObject {
    Q_OBJECT
public:
    static DevicePosition* shared();

    // Starts listening to the platform's source, once; later calls do nothing.
    void start();
    // The last fix of the source, else the setting's position, else none.
    std::optional<MapCoordinate> lastKnown() const;
    // A receiver of the device's own (a serial GPS, a recorded log in tests) in place of the platform's
    // default; taken over and started at once.
    void setSource(QGeoPositionInfoSource* source);
    // Back to no source and no fix (a new session in tests).
    void reset();

signals:
    void positionChanged();

private:
    explicit DevicePosition(QObject* parent = nullptr);
    void positionUpdated(const QGeoPositionInfo& info);

    QPointer<QGeoPositionInfoSource> m_source;
    std::optional<MapCoordinate> m_fix;
    bool m_started = false;
    mutable QString m_loggedBadSetting;
};
