#include "sync/InitialPacket.h"

#include "db/OwedPacket.h"
#include "core/Globals.h"
#include "db/WriteTurns.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/RecordCacheGeneration.h"
#include "sync/PacketFile.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "sync/SynchroMethods.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <optional>

#include <sqlite3.h>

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
    QString updateSql;
    QVariantList updateBinds;
    QString insertSql;
    QVariantList insertBinds;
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

// What a table's rows are written with: its columns, its key and the columns a packet never lowers.
struct TablePlan {
    QString table;
    QSet<QString> columns;
    // Every column but the key's, in the table's order: a written row replaces them all.
    QStringList others;
    // The declared default of each NOT NULL column that has one: it stands for a NULL received there.
    QHash<QString, QString> nullDefault;
    // The declared default of each column that has one (schema text): a column a row does not name.
    QHash<QString, QString> defaultOf;
    QStringList key;
    QStringList neverLowered;
};

// The table's plan, or an error naming the table at fault.
bool planTable(DatabaseConnection& db, const QString& table, bool rowsAreList, TablePlan* plan, Error* error)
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
    plan->table = table;
    QMap<int, QString> keyByPosition;
    for (const Row& c : info) {
        const QString name = c.value(QStringLiteral("name")).toString();
        plan->columns.insert(name);
        const int pk = c.value(QStringLiteral("pk")).toInt();
        if (pk > 0)
            keyByPosition.insert(pk, name);
        else
            plan->others << name;
        const QVariant fallback = c.value(QStringLiteral("dflt_value"));
        if (!fallback.isNull())
            plan->defaultOf.insert(name, QLatin1Char('(') + fallback.toString() + QLatin1Char(')'));
        if (c.value(QStringLiteral("notnull")).toInt() != 0 && !fallback.isNull())
            plan->nullDefault.insert(name, QLatin1Char('(') + fallback.toString() + QLatin1Char(')'));
    }
    plan->key = keyByPosition.values();
    plan->neverLowered = neverLoweredColumns(table);
    // Without a key a row cannot be written over: a second copy of the packet would double the rows.
    if (plan->key.isEmpty()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketTableNotAllowed"), {table}));
        return false;
    }
    if (!rowsAreList) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketInvalid"))
                            .withDetail(QStringLiteral("rows of %1 are not a list").arg(table)));
        return false;
    }
    return true;
}

// Whether a row can be written, or an error naming the table (and column) at fault.
bool checkRow(const TablePlan& plan, const QJsonValue& rowValue, Error* error)
{
    if (!rowValue.isObject() || rowValue.toObject().isEmpty()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketInvalid"))
                            .withDetail(QStringLiteral("a row of %1 is not a record").arg(plan.table)));
        return false;
    }
    const QJsonObject row = rowValue.toObject();
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!plan.columns.contains(it.key())) {
            setError(error, packetError(QStringLiteral("alertMessageSyncPacketUnknownColumn"), {plan.table, it.key()}));
            return false;
        }
        QVariant value;
        if (!packetSqlValue(it.value(), &value)) {
            setError(error, packetError(QStringLiteral("alertMessageSyncPacketBadValue"), {plan.table, it.key()}));
            return false;
        }
    }
    for (const QString& k : plan.key) {
        if (row.value(k).isNull() || row.value(k).isUndefined()) {
            setError(error, packetError(QStringLiteral("alertMessageSyncPacketMissingKey"), {plan.table, k}));
            return false;
        }
    }
    return true;
}

// The statements of a checked row: the update of its record, then, when none has its key, the insert.
Write rowWrite(const TablePlan& plan, const QJsonObject& row)
{
    // A value's mark and its binds: the default (schema text) in place of a NULL where the column takes none;
    // for a column a packet never lowers, the larger of the received value and the stored row's (MAX ignores
    // NULL): this mark's own value, then the key's values, in the order of the marks.
    const auto markOf = [&plan, &row](const QString& column, QVariantList* binds) {
        QVariant value;
        packetSqlValue(row.value(column), &value);
        binds->append(value);
        if (!plan.neverLowered.contains(column)) {
            const auto fallback = plan.nullDefault.constFind(column);
            return fallback == plan.nullDefault.cend() ? QStringLiteral("?")
                                                       : QStringLiteral("COALESCE(?, %1)").arg(*fallback);
        }
        QStringList match;
        for (const QString& k : plan.key) {
            match << quotedName(k) + QStringLiteral(" = ?");
            QVariant kv;
            packetSqlValue(row.value(k), &kv);
            binds->append(kv);
        }
        return QStringLiteral("(SELECT MAX(v) FROM (SELECT ? AS v UNION ALL SELECT %1 FROM %2 WHERE %3))")
            .arg(quotedName(column), quotedName(plan.table), match.join(QStringLiteral(" AND ")));
    };
    Write write;
    QStringList names;
    QStringList marks;
    for (auto it = row.begin(); it != row.end(); ++it) {
        names << quotedName(it.key());
        marks << markOf(it.key(), &write.insertBinds);
    }
    write.insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quotedName(plan.table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // Written over by its key alone, every other column replaced (one the row does not name takes its
    // default, as a new row would): a row that collides with another record on any other unique rule is
    // refused, and no record of the device is deleted to make room for it. Two plain statements rather than
    // an upsert, whose conflict clause would override the OR IGNORE of the table's triggers.
    QStringList sets;
    for (const QString& c : plan.others) {
        const QString value = row.contains(c) ? markOf(c, &write.updateBinds)
                                              : plan.defaultOf.value(c, QStringLiteral("NULL"));
        sets << quotedName(c) + QStringLiteral(" = ") + value;
    }
    QStringList match;
    for (const QString& k : plan.key) {
        match << quotedName(k) + QStringLiteral(" = ?");
        QVariant kv;
        packetSqlValue(row.value(k), &kv);
        write.updateBinds << kv;
    }
    if (sets.isEmpty())
        sets << quotedName(plan.key.first()) + QStringLiteral(" = ") + quotedName(plan.key.first());
    write.updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(quotedName(plan.table), sets.join(QLatin1Char(',')), match.join(QStringLiteral(" AND ")));
    return write;
}

// A packet's parts and its tables' rows, a row at a time: a packet held as JSON, or one read from its file.
class PacketRows {
public:
    virtual ~PacketRows() = default;
    virtual QJsonValue value(const QString& key) const = 0;
    virtual bool hasTables() const = 0;
    // By name.
    virtual QStringList tables() const = 0;
    virtual bool isList(const QString& table) const = 0;
    // Reads the table's rows from its first on.
    virtual void startTable(const QString& table) = 0;
    // The next row; false at the table's end, or with `error` set when the row could not be read.
    virtual bool nextRow(QJsonValue* row, Error* error) = 0;
};

class HeldPacketRows : public PacketRows {
public:
    explicit HeldPacketRows(const QJsonObject& packet)
        : m_packet(packet)
        , m_tables(packet.value(QStringLiteral("tables")).toObject())
    {
    }
    QJsonValue value(const QString& key) const override { return m_packet.value(key); }
    bool hasTables() const override { return m_packet.value(QStringLiteral("tables")).isObject(); }
    QStringList tables() const override { return m_tables.keys(); }
    bool isList(const QString& table) const override { return m_tables.value(table).isArray(); }
    void startTable(const QString& table) override
    {
        m_rows = m_tables.value(table).toArray();
        m_at = 0;
    }
    bool nextRow(QJsonValue* row, Error*) override
    {
        if (m_at >= m_rows.size())
            return false;
        *row = m_rows.at(m_at++);
        return true;
    }

private:
    QJsonObject m_packet;
    QJsonObject m_tables;
    QJsonArray m_rows;
    qsizetype m_at = 0;
};

class FilePacketRows : public PacketRows {
public:
    explicit FilePacketRows(const PacketFile& file)
        : m_file(file)
    {
    }
    QJsonValue value(const QString& key) const override { return m_file.value(key); }
    bool hasTables() const override { return m_file.hasTables(); }
    QStringList tables() const override { return m_file.tables(); }
    bool isList(const QString& table) const override { return m_file.isList(table); }
    void startTable(const QString& table) override { m_rows = m_file.rows(table); }
    bool nextRow(QJsonValue* row, Error* error) override { return m_rows.next(row, error); }

private:
    const PacketFile& m_file;
    PacketFile::Rows m_rows;
};

bool applyRows(PacketRows& packet, DatabaseConnection& db, QStringList* tables, Error* error, const QString& source);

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
    HeldPacketRows rows(packet);
    return applyRows(rows, db, tables, error, source);
}

bool InitialPacket::apply(const PacketFile& packet, DatabaseConnection& db, QStringList* tables, Error* error,
                          const QString& source)
{
    FilePacketRows rows(packet);
    return applyRows(rows, db, tables, error, source);
}

namespace {

// The device a packet is for: its own, or this device's when it names none.
struct PacketDevice {
    QString pda;
    QString store;
};

std::optional<PacketDevice> packetDevice(const PacketRows& packet, Error* error)
{
    if (packet.value(QStringLiteral("packet")).toString() != SYNC_LOG_INITIAL_PACKET || !packet.hasTables()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketInvalid"))
                            .withDetail(QStringLiteral("not an initial packet with tables")));
        return std::nullopt;
    }
    const QJsonObject device = packet.value(QStringLiteral("device")).toObject();
    QString pda = device.value(QStringLiteral("pda")).toString().trimmed();
    if (pda.isEmpty())
        pda = Globals::sharedSingletonInstance().pda();
    const QString store = device.value(QStringLiteral("store")).toString().trimmed();
    if (pda.isEmpty()) {
        setError(error, packetError(QStringLiteral("alertMessageSyncPacketNoDevice")));
        return std::nullopt;
    }
    return PacketDevice{pda, store};
}

// Every table's plan, each of its rows checked: everything is checked before the first write; the
// transaction covers what the checks cannot see. Each row is read again when it is written: nothing of the
// packet but the row in hand is held.
bool planPacket(PacketRows& packet, DatabaseConnection& db, QList<TablePlan>* plans, Error* error)
{
    for (const QString& table : packet.tables()) {
        TablePlan plan;
        if (!planTable(db, table, packet.isList(table), &plan, error))
            return false;
        packet.startTable(table);
        QJsonValue row;
        Error read;
        while (packet.nextRow(&row, &read)) {
            if (!checkRow(plan, row, error))
                return false;
        }
        if (read) {
            setError(error, read);
            return false;
        }
        *plans << plan;
    }
    return true;
}

// The packet's row statements in order, the next one read ahead so that a piece knows whether it is the last.
class RowsAhead {
public:
    RowsAhead(PacketRows& packet, const QList<TablePlan>& plans)
        : m_packet(packet)
        , m_plans(plans)
    {
    }
    // Reads the next row's statement; none past the last row.
    bool advance(Error* error)
    {
        m_ahead.reset();
        for (; m_table < m_plans.size(); ++m_table, m_started = false) {
            if (!m_started) {
                m_packet.startTable(m_plans.at(m_table).table);
                m_started = true;
            }
            QJsonValue row;
            Error read;
            if (m_packet.nextRow(&row, &read)) {
                const TablePlan& plan = m_plans.at(m_table);
                const QJsonObject record = row.toObject();
                m_ahead = rowWrite(plan, record);
                QVariantList key;
                for (const QString& k : plan.key) {
                    QVariant v;
                    packetSqlValue(record.value(k), &v);
                    key << v;
                }
                m_aheadKey = PersistentRecord::keyString(key);
                return true;
            }
            if (read) {
                setError(error, read);
                return false;
            }
        }
        return true;
    }
    bool atEnd() const { return !m_ahead; }
    const Write& next() const { return *m_ahead; }
    // The table of the next row, and its key as the records' caches hold it.
    const QString& table() const { return m_plans.at(m_table).table; }
    const QString& key() const { return m_aheadKey; }

private:
    PacketRows& m_packet;
    const QList<TablePlan>& m_plans;
    qsizetype m_table = 0;
    bool m_started = false;
    std::optional<Write> m_ahead;
    QString m_aheadKey;
};

// Whether SQLite's words say the database itself failed (its disk, its file, its lock, its memory) rather
// than refusing a row.
bool failureOfTheDatabase(const QString& words)
{
    for (const int code : {SQLITE_IOERR, SQLITE_FULL, SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_CANTOPEN, SQLITE_READONLY,
                           SQLITE_BUSY, SQLITE_LOCKED, SQLITE_NOMEM, SQLITE_PERM}) {
        if (words.contains(QLatin1String(sqlite3_errstr(code))))
            return true;
    }
    return false;
}

// The connection's synchronous level while a packet's pieces after the first are written. Each such piece
// commits without waiting for the disk, as the word index's batches do (a save of the counter waiting for the
// lock waits for no sync of the packet's): a power cut loses the last pieces whole and never half of one, the
// packet from a file stays owed (its first piece, which owes it, is on the disk first) and is applied again
// whole at the next start. The piece that marks the device initialised commits at the connection's own level,
// and with it everything written before.
class PieceSync {
public:
    explicit PieceSync(DatabaseConnection& db)
        : m_db(db)
    {
        // Inside a caller's transaction the level cannot change, nor would a piece commit on its own.
        if (!db.sqliteHandle() || !sqlite3_get_autocommit(db.sqliteHandle()))
            return;
        Error e;
        const Rows level = db.query(QStringLiteral("PRAGMA synchronous"), {}, &e);
        if (!e && !level.isEmpty())
            m_level = level.first().value(QStringLiteral("synchronous")).toInt();
    }
    ~PieceSync() { restore(); }
    PieceSync(const PieceSync&) = delete;
    PieceSync& operator=(const PieceSync&) = delete;

    // Before a piece after the first; false when the level stays the connection's.
    bool lower()
    {
        if (m_level <= 1 || m_lowered)
            return m_lowered;
        Error e;
        m_lowered = m_db.execute(QStringLiteral("PRAGMA synchronous=NORMAL"), {}, &e) >= 0;
        return m_lowered;
    }
    // Whether a commit now would wait for the disk as the connection's own commits do.
    bool atOwnLevel() const { return !m_lowered; }
    void restore()
    {
        if (!m_lowered)
            return;
        Error e;
        m_db.execute(QStringLiteral("PRAGMA synchronous=%1").arg(m_level), {}, &e);
        m_lowered = false;
    }

private:
    DatabaseConnection& m_db;
    int m_level = -1;
    bool m_lowered = false;
};

// The device marked initialised (and the packet from a file settled), the records cached before the packet
// all forgotten once it commits.
bool markPacketApplied(DatabaseConnection& db, const PacketDevice& device, const QString& owed, Error* e)
{
    db.afterCommit([] { PersistentRecord::uncacheAllModels(); });
    return RemoteSetupIpad::markInitializationCompleted(db, device.pda, device.store, e)
        && (owed.isEmpty() || OwedPacket::settle(db, owed, e));
}

// One piece's rows, inside its transaction: at least one, then more while the piece is short and no save
// waits.
bool writePacketPiece(DatabaseConnection& db, RowsAhead& rows, Error* e)
{
    QElapsedTimer piece;
    piece.start();
    QHash<QString, QSet<QString>> pieceKeys;
    // A save of the counter waiting for the lock ends the piece at the next row: it waits for one
    // row and the commit, not for the rest of the piece.
    for (bool one = true; !rows.atEnd() && (one || (piece.elapsed() < InitialPacket::PieceMillis && !WriteTurns::othersWaiting()));
         one = false) {
        pieceKeys[rows.table()].insert(rows.key());
        Error refused;
        const Write& write = rows.next();
        int changed = db.execute(write.updateSql, write.updateBinds, &refused);
        if (changed == 0)
            changed = db.execute(write.insertSql, write.insertBinds, &refused);
        if (changed < 0) {
            // A row the database's rules refuse (another record's unique value, a rule of its form) refuses
            // the packet, said with the table and the database's words; a failure of the database itself
            // (its disk, its file) stays one.
            const QString why = refused.detail().isEmpty() ? refused.errorMessage() : refused.detail();
            setError(e, failureOfTheDatabase(why) ? refused
                                                  : packetError(QStringLiteral("alertMessageSyncPacketRowRefused"),
                                                                {rows.table(), why.section(QStringLiteral(" ["), 0, 0)})
                                                        .withDetail(why));
            return false;
        }
        if (!rows.advance(e))
            return false;
    }
    // Records cached before the piece may hold replaced values: those of the rows it wrote (a row is written
    // over its own key alone, so the rest stay, and a scan between two pieces reads no more than a settled one).
    db.afterCommit([pieceKeys = std::move(pieceKeys)] { uncacheRecordsWithKeys(pieceKeys); });
    return true;
}

bool applyRows(PacketRows& packet, DatabaseConnection& db, QStringList* tables, Error* error, const QString& source)
{
    const std::optional<PacketDevice> device = packetDevice(packet, error);
    if (!device)
        return false;
    QList<TablePlan> plans;
    if (!planPacket(packet, db, &plans, error))
        return false;
    RowsAhead rows(packet, plans);
    if (!rows.advance(error))
        return false;
    PieceSync sync(db);

    // In pieces of a few tens of milliseconds, the counter's saves taking their turn between them: a
    // catalogue of hundreds of thousands of items in one transaction would hold every save for seconds. The
    // rows are written again whole by each packet (over their key, never-lowered columns by MAX), so a
    // packet cut short is completed by applying it again: one from a file stays owed until its last piece,
    // which alone marks the device initialised.
    const QString owed = source.isEmpty() ? QString() : OwedPacket::fileKey(source);
    bool first = true;
    bool marked = false;
    for (;;) {
        if (!first)
            sync.lower();
        const bool ok = db.inTransaction(
            [&](Error* e) {
                if (first && !owed.isEmpty() && !OwedPacket::owe(db, owed, e))
                    return false;
                if (!writePacketPiece(db, rows, e))
                    return false;
                // The last piece marks the packet applied itself when it commits at the connection's level.
                marked = rows.atEnd() && sync.atOwnLevel();
                return !marked || markPacketApplied(db, *device, owed, e);
            },
            error);
        if (!ok) {
            if (!first && !owed.isEmpty())
                OwedPacket::noteFailure(db, owed, error ? error->errorMessage() + QLatin1Char(' ') + error->detail() : QString());
            return false;
        }
        first = false;
        if (rows.atEnd())
            break;
        // The quit stops a packet from a file between two pieces: it stays owed and is applied again, whole,
        // at the next start.
        if (!owed.isEmpty() && SynchroDB::currentPacketTask().isCancelled()) {
            setError(error, Error::errorWithText(QStringLiteral("the application ended; the packet is applied again at the next start")));
            return false;
        }
        WriteTurns::letOthersWrite();
    }
    if (!marked) {
        sync.restore();
        if (!db.inTransaction([&](Error* e) { return markPacketApplied(db, *device, owed, e); }, error)) {
            if (!owed.isEmpty())
                OwedPacket::noteFailure(db, owed, error ? error->errorMessage() + QLatin1Char(' ') + error->detail() : QString());
            return false;
        }
    }
    if (tables) {
        tables->clear();
        for (const TablePlan& plan : plans)
            *tables << plan.table;
    }
    return true;
}

} // namespace

QStringList InitialPacket::owedFiles(DatabaseConnection& db, Error* error)
{
    QStringList files;
    const QString prefix = OwedPacket::fileKey(QString());
    for (const Row& r : db.query(QStringLiteral("SELECT packet FROM owed_packet WHERE substr(packet, 1, ?) = ? ORDER BY owed_since, packet"),
                                 {prefix.size(), prefix}, error))
        files << r.value(QStringLiteral("packet")).toString().mid(prefix.size());
    return files;
}
