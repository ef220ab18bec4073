/*
 * Writes a short NMEA log in memory, lets Qt's NMEA reader replay it as a live receiver, and waits
 * until DevicePosition knows a position. The wait runs the event loop, without which the replay
 * would deliver nothing.
 */
#include "support/FedDevicePosition.h"

#include "location/DevicePosition.h"

#include <QBuffer>
#include <QNmeaPositionInfoSource>
#include <QTest>

#include <cmath>

namespace {

// Three seconds of a receiver standing at one place.
QByteArray nmeaLogAt(double latitude, double longitude)
{
    // NMEA writes degrees and minutes run together: 37.9838 with two degree digits gives
    // "3759.0280", and 23.7275 with three gives "02343.6500". The sign is dropped here and told by
    // the N/S or E/W letter.
    const auto degreesMinutes = [](double value, int degreeDigits) {
        const double absolute = std::abs(value);
        const int degrees = int(absolute);
        return QStringLiteral("%1%2")
            .arg(degrees, degreeDigits, 10, QLatin1Char('0'))
            .arg((absolute - degrees) * 60.0, 7, 'f', 4, QLatin1Char('0'));
    };
    QByteArray log;
    for (int second = 0; second < 3; ++second) {
        const QString body = QStringLiteral("GPRMC,1200%1.00,A,%2,%3,%4,%5,0.0,0.0,151226,,,A")
                                 .arg(second, 2, 10, QLatin1Char('0'))
                                 .arg(degreesMinutes(latitude, 2), latitude < 0 ? "S" : "N")
                                 .arg(degreesMinutes(longitude, 3), longitude < 0 ? "W" : "E");
        // The checksum is the XOR of the characters between "$" and "*"; the reader rejects a
        // sentence whose checksum differs.
        char checksum = 0;
        for (const char c : body.toLatin1())
            checksum ^= c;
        log += "$" + body.toLatin1() + "*" + QByteArray::number(uchar(checksum), 16).rightJustified(2, '0').toUpper()
               + "\r\n";
    }
    return log;
}

} // namespace

bool feedDevicePosition(double latitude, double longitude)
{
    auto* log = new QBuffer;
    log->setData(nmeaLogAt(latitude, longitude));
    log->open(QIODevice::ReadOnly);
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    source->setDevice(log);
    // The source does not own its device, so the buffer becomes its child and lives as long as it.
    log->setParent(source);
    DevicePosition::shared()->setSource(source);
    return QTest::qWaitFor([] { return DevicePosition::shared()->lastKnown().has_value(); }, 60000);
}
