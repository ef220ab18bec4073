/*
 * Keeps a row in owed_packet for as long as a packet is owed: owe inserts it, isOwed looks for it,
 * noteFailure writes on it and settle deletes it, all on the caller's connection, so that they
 * join the transaction open there.
 */
#include "db/OwedPacket.h"

#include "db/DatabaseConnection.h"

bool OwedPacket::owe(DatabaseConnection& db, const QString& packet, Error* error)
{
    // A packet owed again keeps the moment it was first owed.
    return db.execute(QStringLiteral("INSERT INTO owed_packet (packet, owed_since) VALUES (?, ?) "
                                     "ON CONFLICT (packet) DO NOTHING"),
                      {packet, DatabaseConnection::currentDateTimeText()}, error)
        >= 0;
}

std::optional<bool> OwedPacket::isOwed(DatabaseConnection& db, const QString& packet, Error* error)
{
    Error e;
    const Rows rows = db.query(QStringLiteral("SELECT 1 FROM owed_packet WHERE packet = ?"), {packet}, &e);
    if (e) {
        setError(error, e);
        return std::nullopt;
    }
    return !rows.isEmpty();
}

bool OwedPacket::settle(DatabaseConnection& db, const QString& packet, Error* error)
{
    // Settling a packet that is not owed deletes no row and still succeeds: only a negative count
    // is a failure.
    return db.execute(QStringLiteral("DELETE FROM owed_packet WHERE packet = ?"), {packet}, error) >= 0;
}

void OwedPacket::noteFailure(DatabaseConnection& db, const QString& packet, const QString& why)
{
    Error ignored;
    db.execute(QStringLiteral("UPDATE owed_packet SET last_error = ? WHERE packet = ?"), {why, packet}, &ignored);
}
