#pragma once

#include "core/Error.h"

#include <optional>

class DatabaseConnection;

// Whether the device is a demo device or a shop's, as the database records it (device_identity.demo): the
// settings file may be lost, and a shop's device taken for a demo would get the demo packet over its data.
namespace DeviceRole {

// True a demo device, false a shop's; none when not recorded (a database of an earlier build) or unread.
std::optional<bool> recordedDemo(DatabaseConnection& db, Error* error = nullptr);
bool recordDemo(DatabaseConnection& db, bool demo, Error* error = nullptr);

} // namespace DeviceRole
