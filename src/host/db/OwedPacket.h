#pragma once

#include "core/Error.h"

#include <QString>

#include <optional>

class DatabaseConnection;

// A packet the device owes itself until it has gone in (table owed_packet): written in the transaction that
// makes it owed, settled in the one that applies it, so that no kill between the two loses it.
class OwedPacket {
public:
    // This version's demo packet, owed by every upgrade of a database.
    static inline const QString Demo = QStringLiteral("demo");
    // A packet file applied in pieces, owed until its last piece has gone in.
    static QString fileKey(const QString& file) { return QStringLiteral("file:") + file; }

    static bool owe(DatabaseConnection& db, const QString& packet, Error* error = nullptr);
    // No answer (and `error`) when the table could not be read: a failed read is never "not owed".
    [[nodiscard]] static std::optional<bool> isOwed(DatabaseConnection& db, const QString& packet,
                                                    Error* error = nullptr);
    static bool settle(DatabaseConnection& db, const QString& packet, Error* error = nullptr);
    // Keeps why the last try failed; the packet stays owed.
    static void noteFailure(DatabaseConnection& db, const QString& packet, const QString& why);
};
