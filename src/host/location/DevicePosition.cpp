/*
 * Keeps the latest valid fix of a Qt Positioning source and answers with it, or with the position
 * from the settings while there is none. The platform's source and one handed in are both
 * installed by `setSource`, which takes ownership, and their updates arrive in `positionUpdated`.
 */
#include "location/DevicePosition.h"

#include "core/SettingsBundle.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVariant>
#include <QGeoPositionInfoSource>

DevicePosition::DevicePosition(QObject* parent)
    : QObject(parent)
{
}

DevicePosition* DevicePosition::shared()
{
    static QPointer<DevicePosition> instance;
    // The application owns the instance; QPointer turns null once it is deleted, and the next call
    // makes a new one.
    if (!instance)
        instance = new DevicePosition(QCoreApplication::instance());
    return instance;
}

void DevicePosition::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_source)
        return;
    // None on a system without a position service: the setting then stands alone.
    if (auto* source = QGeoPositionInfoSource::createDefaultSource(this))
        setSource(source);
}

std::optional<MapCoordinate> DevicePosition::lastKnown() const
{
    if (m_fix)
        return m_fix;
    // Written unquoted in settings.ini, "37.9757,23.7339" is read back as a list of its two halves.
    const QVariant value = SettingsBundle::readFromSettingsValueForKey(QStringLiteral("DevicePosition"));
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                  : value.toString();
    const auto position = MapCoordinate::fromText(text);
    // Remembering the text keeps repeated calls from filling the log; a different bad value is
    // logged again.
    if (!position && !text.trimmed().isEmpty() && text != m_loggedBadSetting) {
        m_loggedBadSetting = text;
        qWarning().noquote() << "setting DevicePosition =" << text
                             << "is not a position (latitude,longitude in decimal degrees); ignored";
    }
    return position;
}

void DevicePosition::setSource(QGeoPositionInfoSource* source)
{
    if (m_source && m_source != source)
        m_source->deleteLater();
    m_source = source;
    // Marked here as well, so that a later `start` does not put the platform's source in place of
    // this one.
    m_started = true;
    if (!source)
        return;
    source->setParent(this);
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, &DevicePosition::positionUpdated);
    if (const QGeoPositionInfo last = source->lastKnownPosition(); last.isValid())
        positionUpdated(last);
    source->startUpdates();
}

void DevicePosition::reset()
{
    if (m_source)
        m_source->deleteLater();
    // `deleteLater` leaves the object alive until the event loop runs, so the pointer is cleared
    // by hand.
    m_source = nullptr;
    m_fix.reset();
    m_started = false;
}

void DevicePosition::positionUpdated(const QGeoPositionInfo& info)
{
    if (!info.isValid() || !info.coordinate().isValid())
        return;
    m_fix = MapCoordinate{info.coordinate().latitude(), info.coordinate().longitude()};
    emit positionChanged();
}
