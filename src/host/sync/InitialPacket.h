#pragma once

#include "core/Error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseConnection;
class PacketFile;

// The device's first data from the back office (and the demo data, which takes the same road):
//
//   {"packet": "initial",
//    "device": {"pda": "PDA1", "store": "S1"},          optional; the store may be empty
//    "tables": {"<table>": [{"<column>": value, ...}, ...], ...}}
//
// Every row is written over its record of the same primary key (all its columns replaced), so a packet
// applied twice leaves one copy of each record; a row that clashes with another record on any other unique
// rule refuses the packet, naming its table, and deletes nothing. Table and column names must be the schema's own (checked against
// PRAGMA table_info, matched exactly); values are bound, never pasted into SQL. Received rows write no
// change log: they came from the back office and must not go back to it.
class InitialPacket {
public:
    // The packet in a file (a resource path works too).
    static std::optional<QJsonObject> readFile(const QString& path, Error* error = nullptr);
    // How long one piece of a packet holds the write lock, at most (plus one row).
    static constexpr int PieceMillis = 40;
    // Checks the whole packet, then writes it in pieces of `PieceMillis` (a small packet is one), the last
    // of which marks the device initialised. A packet read from a file (`source`) is owed
    // (`OwedPacket::fileKey`) from its first piece to its last: a packet cut short (a kill, a failure after
    // the first piece) stays owed with the rows of its pieces written, and is completed by applying it
    // again. A failure in the first piece, as every failed check, writes nothing. The pieces after the first
    // commit without waiting for the disk (a power cut loses the last of them whole, and the packet stays owed);
    // the mark of the packet applied commits at the connection's own level, and with it every piece before it.
    // `tables`, when given, receives the names of the tables written.
    static bool apply(const QJsonObject& packet, DatabaseConnection& db, QStringList* tables = nullptr,
                      Error* error = nullptr, const QString& source = QString());
    // The same for a packet read from its file a row at a time (`PacketFile`), as the synchroniser applies
    // one: a catalogue's packet is never held whole.
    static bool apply(const PacketFile& packet, DatabaseConnection& db, QStringList* tables = nullptr,
                      Error* error = nullptr, const QString& source = QString());
    // The files of packets cut short, oldest first.
    static QStringList owedFiles(DatabaseConnection& db, Error* error = nullptr);
    // A column a packet never lowers (a document's running number: a device that issued numbers must
    // not issue them again): a replaced row keeps the larger of the stored and the received value.
    // Registered once, at load time, by the module that owns the table.
    static void keepLargerValueOfColumn(const QString& table, const QString& column);
};
