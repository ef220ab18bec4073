/*
 * Reads and writes the demo mark kept in the device_identity row with id 1; when recordedDemo
 * gives no answer, the error tells a failed read from a mark never recorded.
 */
#include "db/DeviceRole.h"

#include "db/DatabaseConnection.h"

namespace DeviceRole {

std::optional<bool> recordedDemo(DatabaseConnection& db, Error* error)
{
    Error e;
    const Rows rows = db.query(QStringLiteral("SELECT demo FROM device_identity WHERE id = 1"), {}, &e);
    if (e) {
        setError(error, e);
        return std::nullopt;
    }
    const QVariant recorded = rows.isEmpty() ? QVariant() : rows.first().value(QStringLiteral("demo"));
    if (recorded.isNull())
        return std::nullopt;
    // Only 1 means a demo device; a recorded 0 answers false.
    return recorded.toInt() == 1;
}

bool recordDemo(DatabaseConnection& db, bool demo, Error* error)
{
    return db.execute(QStringLiteral("UPDATE device_identity SET demo = ? WHERE id = 1"), {demo ? 1 : 0}, error) >= 0;
}

} // namespace DeviceRole
