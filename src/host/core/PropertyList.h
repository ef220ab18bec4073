#pragma once

#include "core/Error.h"

#include <QString>
#include <QVariant>

// The device's property-list files (the payment terminals, the printers). Reads XML or binary lists;
// writes XML, atomically, so that a crash during a save never leaves half a file behind.
// Values map as: dict <-> QVariantMap, array <-> QVariantList, string <-> QString, integer <-> qlonglong,
// real <-> double, true/false <-> bool, date <-> QDateTime, data <-> QByteArray.
class PropertyList {
public:
    // A missing file answers true with a null value; a file that cannot be read or is not a property list
    // answers false with the error "alertMessagePropertyListUnreadable" (the file is left as it is).
    static bool readFile(const QString& path, QVariant* value, Error* error = nullptr);
    static QVariant fromData(const QByteArray& data, bool* ok = nullptr);

    // Writes through a temporary file renamed over the old one; on failure the old file stays.
    static bool writeFile(const QString& path, const QVariant& value, Error* error = nullptr);
    static QByteArray toXml(const QVariant& value);
};
