#include "sync/InitialPacket.h"

#include "app/OwedPacket.h"
#include "core/Globals.h"
#include "db/WriteTurns.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>
#include <QMutex>
#include <QRegularExpression>

namespace {

QMutex& guardedMutex()
{
    static QMutex m;
    return m;
}

QMultiHash<QString, QString>& guardedColumns()
{
    static QMultiHash<QString, QString> columns;
    return columns;
}

QStringList neverLoweredColumns(const QString& table)
{
    QMutexLocker lock(&guardedMutex());
    return guardedColumns().values(table);
}

const QString kDomain = QStringLiteral("SynchroDB");

Error packetError(const QString& key, const QStringList& arguments = {})
{
    return Error::errorWithTranslationKey(key, 0, kDomain).withArguments(arguments);
}

struct Write {
    QString sql;
    QVariantList binds;
};

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Tables the schema itself keeps; a packet has no business there.
bool isReservedTable(const QString& table)
{
    // Never destroyed: packets are applied on the synchroniser's thread.
    static const auto* identifier = new QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return !identifier->match(table).hasMatch() || table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
        || table.compare(QLatin1String("schema_migration"), Qt::CaseInsensitive) == 0
        || table.compare(QLatin1String("remote_setup_ipad"), Qt::CaseInsensitive) == 0;
}

bool packetSqlValue(const QJsonValue& v, QVariant* out)
{
    switch (v.type()) {
    case QJsonValue::Null:
        *out = QVariant();
        return true;
    case QJsonValue::Bool:
        *out = v.toBool() ? 1 : 0;
        return true;
    case QJsonValue::Double:
    case QJsonValue::String:
        *out = v.toVariant();
        return true;
    default:
        return false;
    }
}

// The statements of one table, or an error naming the table (and column) at fault.
bool planTable(DatabaseConnection& db, const QString& table, const QJsonValue& rowsValue, QList<Write>& writes,
               Error* error)
{
    if (isReservedTable(table)) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketTableNotAllowed"), {table}));
        return false;
    }
    Error local;
    const Rows info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table)), {}, &local);
    if (local) {
        setError(error, local);
        return false;
    }
    if (info.isEmpty()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketUnknownTable"), {table}));
        return false;
    }
    QStringList columns;
    QMap<int, QString> keyByPosition;
    for (const Row& c : info) {
        const QString name = c.value(QStringLiteral("name")).toString();
        columns << name;
        const int pk = c.value(QStringLiteral("pk")).toInt();
        if (pk > 0)
            keyByPosition.insert(pk, name);
    }
    const QStringList key = keyByPosition.values();
    // Without a key INSERT OR REPLACE cannot replace: a second copy of the packet would double the rows.
    if (key.isEmpty()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketTableNotAllowed"), {table}));
        return false;
    }
    if (!rowsValue.isArray()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketInvalid"))
                            .withDetail(QStringLiteral("rows of %1 are not a list").arg(table)));
        return false;
    }
    for (const QJsonValue& rowValue : rowsValue.toArray()) {
        if (!rowValue.isObject() || rowValue.toObject().isEmpty()) {
            setError(error, packetError(QStringLiteral("alertMessageSyncPacketInvalid"))
                                .withDetail(QStringLiteral("a row of %1 is not a record").arg(table)));
            return false;
        }
        const QJsonObject row = rowValue.toObject();
        QStringList names;
        QStringList marks;
        QVariantList binds;
        const QStringList neverLowered = neverLoweredColumns(table);
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (!columns.contains(it.key())) {
                setError(error, packetError(QStringLiteral("alertMessageSyncPacketUnknownColumn"), {table, it.key()}));
                return false;
            }
            QVariant value;
            if (!packetSqlValue(it.value(), &value)) {
                setError(error, packetError(QStringLiteral("alertMessageSyncPacketBadValue"), {table, it.key()}));
                return false;
            }
            names << quotedName(it.key());
            marks << QStringLiteral("?");
            binds << value;
        }
        for (const QString& k : key) {
            if (row.value(k).isNull() || row.value(k).isUndefined()) {
                setError(error, packetError(QStringLiteral("alertMessageSyncPacketMissingKey"), {table, k}));
                return false;
            }
        }
        // The larger of the received value and the stored row's (MAX ignores NULL).
        for (int i = 0; i < names.size(); ++i) {
            const QString column = row.keys().at(i);
            if (!neverLowered.contains(column))
                continue;
            QStringList match;
            QVariantList keyBinds;
            for (const QString& k : key) {
                match << quotedName(k) + QStringLiteral(" = ?");
                QVariant kv;
                packetSqlValue(row.value(k), &kv);
                keyBinds << kv;
            }
            marks[i] = QStringLiteral("(SELECT MAX(v) FROM (SELECT ? AS v UNION ALL SELECT %1 FROM %2 WHERE %3))")
                           .arg(quotedName(column), quotedName(table), match.join(QStringLiteral(" AND ")));
            // The bind list follows the marks in order: this mark's own value, then the key values.
            int position = 0;
            for (int j = 0; j < i; ++j)
                position += marks[j].count(QLatin1Char('?'));
            for (int j = 0; j < keyBinds.size(); ++j)
                binds.insert(position + 1 + j, keyBinds.at(j));
        }
        writes.append({QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                           .arg(quotedName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       binds});
    }
    return true;
}

} // namespace

std::optional<QJsonObject> InitialPacket::readFile(const QString& path, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketUnreadable"), {path}).withDetail(file.errorString()));
        return std::nullopt;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketInvalid"))
                            .withDetail(path + QStringLiteral(": ") + parse.errorString()));
        return std::nullopt;
    }
    return doc.object();
}

void InitialPacket::keepLargerValueOfColumn(const QString& table, const QString& column)
{
    QMutexLocker lock(&guardedMutex());
    if (!guardedColumns().contains(table, column))
        guardedColumns().insert(table, column);
}

bool InitialPacket::apply(const QJsonObject& packet, DatabaseConnection& db, QStringList* tables, Error* error,
                          const QString& source)
{
    if (packet.value(QStringLiteral("packet")).toString() != SYNC_LOG_INITIAL_PACKET
        || !packet.value(QStringLiteral("tables")).isObject()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketInvalid"))
                            .withDetail(QStringLiteral("not an initial packet with tables")));
        return false;
    }
    const QJsonObject device = packet.value(QStringLiteral("device")).toObject();
    QString pda = device.value(QStringLiteral("pda")).toString().trimmed();
    if (pda.isEmpty())
        pda = Globals::sharedSingletonInstance().pda();
    const QString store = device.value(QStringLiteral("store")).toString().trimmed();
    if (pda.isEmpty()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketNoDevice")));
        return false;
    }

    // Everything is checked before the first write; the transaction covers what the checks cannot see.
    const QJsonObject content = packet.value(QStringLiteral("tables")).toObject();
    QList<Write> writes;
    QStringList written;
    for (auto it = content.begin(); it != content.end(); ++it) {
        if (!planTable(db, it.key(), it.value(), writes, error))
            return false;
        written << it.key();
    }

    // In pieces of a few tens of milliseconds, the counter's saves taking their turn between them: a
    // catalogue of hundreds of thousands of items in one transaction would hold every save for seconds. The
    // rows are written again whole by each packet (INSERT OR REPLACE, never-lowered columns by MAX), so a
    // packet cut short is completed by applying it again: one from a file stays owed until its last piece,
    // which alone marks the device initialised.
    const QString owed = source.isEmpty() ? QString() : OwedPacket::fileKey(source);
    qsizetype next = 0;
    bool first = true;
    for (;;) {
        const bool ok = db.inTransaction(
            [&](Error* e) {
                if (first && !owed.isEmpty() && !OwedPacket::owe(db, owed, e))
                    return false;
                QElapsedTimer piece;
                piece.start();
                qsizetype at = next;
                for (; at < writes.size() && (at == next || piece.elapsed() < PieceMillis); ++at) {
                    if (db.execute(writes.at(at).sql, writes.at(at).binds, e) < 0)
                        return false;
                }
                // Records cached before the piece may hold replaced values.
                db.afterCommit([] { PersistentRecord::uncacheAllModels(); });
                next = at;
                if (next < writes.size())
                    return true;
                return RemoteSetupIpad::markInitializationCompleted(db, pda, store, e)
                    && (owed.isEmpty() || OwedPacket::settle(db, owed, e));
            },
            error);
        if (!ok) {
            if (!first && !owed.isEmpty())
                OwedPacket::noteFailure(db, owed, error ? error->errorMessage() + QLatin1Char(' ') + error->detail() : QString());
            return false;
        }
        first = false;
        if (next >= writes.size())
            break;
        // The quit stops a packet from a file between two pieces: it stays owed and is applied again, whole,
        // at the next start.
        if (!owed.isEmpty() && SynchroDB::currentPacketTask().isCancelled()) {
            setError(error, Error::errorWithText(QStringLiteral("the application ended; the packet is applied again at the next start")));
            return false;
        }
        WriteTurns::letOthersWrite();
    }
    if (tables)
        *tables = written;
    return true;
}

QStringList InitialPacket::owedFiles(DatabaseConnection& db, Error* error)
{
    QStringList files;
    const QString prefix = OwedPacket::fileKey(QString());
    for (const Row& r : db.query(QStringLiteral("SELECT packet FROM owed_packet WHERE substr(packet, 1, ?) = ? ORDER BY owed_since, packet"),
                                 {prefix.size(), prefix}, error))
        files << r.value(QStringLiteral("packet")).toString().mid(prefix.size());
    return files;
}
