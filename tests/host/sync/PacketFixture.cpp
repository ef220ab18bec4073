#include "PacketFixture.h"

#include "db/DatabaseConnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

PacketFixture::PacketFixture()
{
    db.exec(QStringLiteral("CREATE TABLE sync_probe (code TEXT NOT NULL, line INTEGER NOT NULL, descr TEXT NOT NULL, "
                           "price REAL, PRIMARY KEY (code, line))"));
}

QString PacketFixture::writePacket(const QJsonObject& packet, const QString& name)
{
    const QString path = db.dir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QJsonDocument(packet).toJson());
    return path;
}

QJsonObject PacketFixture::probePacket(const QJsonArray& rows, const QString& pda, const QString& store)
{
    QJsonObject packet{{"packet", "initial"}, {"tables", QJsonObject{{"sync_probe", rows}}}};
    if (!pda.isEmpty())
        packet.insert("device", QJsonObject{{"pda", pda}, {"store", store}});
    return packet;
}

QString PacketFixture::probeDescr(const QString& code)
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT descr FROM sync_probe WHERE code = ? AND line = 1"), {code});
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("descr")).toString();
}
