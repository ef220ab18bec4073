#pragma once

#include "core/Error.h"

#include <QString>
#include <QStringList>

class DatabaseConnection;

// The settings file's values kept in the database (table device_setting), so that a lost settings file gives
// back the register and the peers' addresses: the keys of the device's setup, named in a list. Secrets, and
// addresses with a user's password in them, are never copied: only their names, so that the start can say
// which ones were lost.
class DeviceSettingsCopy {
public:
    // Replaces the copy with the settings file's values of the keys worth giving back as they are now; a file that lacks the device's code
    // (lost or made anew since the start) leaves the copy as it is.
    static bool keep(DatabaseConnection& db, Error* error = nullptr);

    struct Restored {
        QStringList taken; // settings keys written back, "CashRegisterCode=CR01" for the register
        QStringList lost;  // settings keys the device had that could not be given back
    };
    // Writes back into the settings what the copy holds and the settings lack; the register, when the copy
    // has none, is the one of the device's newest register opening or document.
    static Restored restore(DatabaseConnection& db, const QString& pda, Error* error = nullptr);

    // A key whose value is never written outside the settings file.
    static bool isSecret(const QString& key);
};
