#pragma once

#include "SyncTestEnvironment.h"
#include "support/TempDatabase.h"

#include <QJsonObject>
#include <QString>

// A database with a small table of its own to receive packets, and a place to write packet files.
class PacketFixture {
public:
    PacketFixture();
    // Writes the packet as a file and answers its path.
    QString writePacket(const QJsonObject& packet, const QString& name = QStringLiteral("packet.json"));
    // {"packet": "initial", "device": {...}, "tables": {"sync_probe": rows}}
    static QJsonObject probePacket(const QJsonArray& rows, const QString& pda = QStringLiteral("PDA9"),
                                   const QString& store = QStringLiteral("S7"));
    qint64 probeCount() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_probe")); }
    QString probeDescr(const QString& code);

    SyncTestEnvironment env;
    TempDatabase db;
};
