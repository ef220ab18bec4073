#include "db/DatabaseConnection.h"

#include "db/PersistentRecord.h"
#include "db/RecordWritePlan.h"
#include "db/RefusedReads.h"
#include "db/WriteTurns.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDateTime>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <cstring>
#include <limits>

#include <dlfcn.h>

namespace {

// text_contains(text, part): 1 when `part` occurs in `text`, as instr(text, part) > 0 but a byte search
// several times quicker, for filters that look into every row of a long range (the item search's words).
void textContains(sqlite3_context* context, int, sqlite3_value** args)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const int textBytes = sqlite3_value_bytes(args[0]);
    const auto* part = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
    const int partBytes = sqlite3_value_bytes(args[1]);
    if (!text || !part) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, memmem(text, size_t(textBytes), part, size_t(partBytes)) != nullptr);
}

QMutex& pathMutex()
{
    static QMutex m;
    return m;
}

QString& pathStorage()
{
    static QString p;
    return p;
}

QAtomicInt connectionCounter;

const QString kDbDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

void appendDigits(QChar*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// "yyyy-MM-dd HH:mm:ss.zzz" from the date's fields: the same text as QDateTime::toString with that format,
// without parsing the format for every value written. A null text for what it does not cover.
QString dbDateTimeText(const QDate& date, const QTime& time)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999 || !time.isValid())
        return QString();
    QString text(23, Qt::Uninitialized);
    QChar* out = text.data();
    appendDigits(out, date.year(), 4);
    *out++ = u'-';
    appendDigits(out, date.month(), 2);
    *out++ = u'-';
    appendDigits(out, date.day(), 2);
    *out++ = u' ';
    appendDigits(out, time.hour(), 2);
    *out++ = u':';
    appendDigits(out, time.minute(), 2);
    *out++ = u':';
    appendDigits(out, time.second(), 2);
    *out++ = u'.';
    appendDigits(out, time.msec(), 3);
    return text;
}

} // namespace

QVariant DatabaseConnection::toSqlValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        const QString text = d.isValid() ? dbDateTimeText(d.date(), d.time()) : QString();
        return text.isNull() ? d.toString(kDbDateTimeFormat) : text;
    }
    case QMetaType::QDate: {
        // Midnight may not exist on a day summer time starts there: the day's start decides, as before.
        const QDateTime d = v.toDate().startOfDay();
        const QString text = d.isValid() ? dbDateTimeText(d.date(), d.time()) : QString();
        return text.isNull() ? d.toString(kDbDateTimeFormat) : text;
    }
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

QString DatabaseConnection::currentDateTimeText()
{
    // The local time of a second is worked out once: each conversion re-reads the system's zone file, and
    // a save of thousands of logged rows asks for the time once per row. Offsets change on whole seconds.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QDateTime local;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 sec = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (sec != second) {
        second = sec;
        local = QDateTime::fromMSecsSinceEpoch(sec * 1000);
    }
    const QString text = dbDateTimeText(local.date(), local.time().addMSecs(int(now - sec * 1000)));
    return text.isNull() ? QDateTime::currentDateTime().toString(kDbDateTimeFormat) : text;
}

void DatabaseConnection::setDatabaseFile(const QString& path)
{
    QMutexLocker lock(&pathMutex());
    pathStorage() = path;
}

QString DatabaseConnection::databaseFile()
{
    QMutexLocker lock(&pathMutex());
    return pathStorage();
}

namespace {
thread_local std::unique_ptr<DatabaseConnection> t_connection;
}

DatabaseConnection& DatabaseConnection::forCurrentThread()
{
    const QString path = databaseFile();
    if (!t_connection || t_connection->m_path != path)
        t_connection.reset(new DatabaseConnection(path));
    return *t_connection;
}

std::unique_ptr<DatabaseConnection> DatabaseConnection::openSeparate(const QString& path)
{
    return std::unique_ptr<DatabaseConnection>(new DatabaseConnection(path));
}

void DatabaseConnection::closeForCurrentThread()
{
    t_connection.reset();
}

DatabaseConnection::DatabaseConnection(const QString& path)
    : m_name(QStringLiteral("tameio-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
    , m_path(path)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    open(nullptr);
}

DatabaseConnection::~DatabaseConnection()
{
    m_writeShapes.clear();
    m_statements.clear();
    m_reads.clear(); // SQLite refuses to close a connection with statements left
    m_handle = nullptr;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool DatabaseConnection::open(Error* error)
{
    if (m_db.isOpen())
        return true;
    // SQLite counts the memory it holds under one lock for the whole process, taken by every allocation
    // of every connection (this build of the library allocates per value): a long read on one thread and a
    // write on another (a search while the index fills) would spend more time on that lock than reading.
    // Nothing here reads the count. Set before the library's first use; later it is refused, harmlessly.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(uncounted);
    if (!m_db.open()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseUnavailable"))
                            .withDetail(m_db.lastError().text()));
        return false;
    }
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Every connection may write a number, a card approval, a print mark or an e-invoice trace: a commit the
    // screen has shown as done must survive a power cut, so each one is synced to the disk (FULL, not WAL's
    // NORMAL, which may lose the last commits).
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    // A large transaction grows the write-ahead log; without a limit its file would keep that size for good.
    q.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(WalSizeLimit));
    // The driver's object lives in its plugin: its table of virtual functions tells which library that is.
    // Checked once per process; never destroyed, since a worker may open a connection while the program ends.
    static const auto* const sameLibrary = [this] {
        auto* out = new std::pair<bool, QString>();
        out->first = driverUsesLinkedSqlite(*reinterpret_cast<void* const*>(m_db.driver()), &out->second);
        return out;
    }();
    const QVariant handle = m_db.driver()->handle();
    sqlite3* sqlite = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        ? *static_cast<sqlite3* const*>(handle.constData())
        : nullptr;
    if (!sameLibrary->first || !sqlite) {
        const QString why = sqlite ? sameLibrary->second : QStringLiteral("the driver gives no SQLite handle");
        qCritical().noquote() << "the database driver cannot be used:" << why;
        m_db.close();
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageSqliteLibraryMismatch")).withDetail(why));
        return false;
    }
    m_handle = sqlite;
    WriteTurns::install(sqlite, &m_busyWait);
    m_reads.attach(sqlite);
    sqlite3_create_function_v2(sqlite, "text_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, textContains, nullptr, nullptr, nullptr);
    return true;
}

bool DatabaseConnection::driverUsesLinkedSqlite(const void* driverAddress, QString* why)
{
    const auto say = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    Dl_info info{};
    if (!driverAddress || !dladdr(driverAddress, &info) || !info.dli_fname)
        return say(QStringLiteral("the driver's library is unknown"));
    // The library as the driver's own symbols see it: itself, then what it was linked with.
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return say(QStringLiteral("the driver's library %1 is not loaded").arg(QString::fromLocal8Bit(info.dli_fname)));
    const void* theirs = dlsym(library, "sqlite3_libversion");
    dlclose(library);
    const void* ours = reinterpret_cast<const void*>(&sqlite3_libversion);
    if (theirs != ours) {
        return say(QStringLiteral("%1 does not use the SQLite this program is linked with (%2, %3)")
                       .arg(QString::fromLocal8Bit(info.dli_fname), QString::fromLatin1(sqlite3_libversion()),
                            theirs ? QStringLiteral("another copy") : QStringLiteral("a copy of its own")));
    }
    return true;
}

bool DatabaseConnection::checkpointTruncate(Error* error)
{
    // Busy (a reader still on an older snapshot) is no failure: the log is copied as far as it can be,
    // and the limit cuts it back at the next reset.
    const Rows rows = query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, error);
    return !rows.isEmpty();
}

Error DatabaseConnection::errorFromSql(const QString& message, const QString& sql)
{
    // The user reads a plain sentence; the SQLite text stays in the detail for the log. A full disk is
    // named (SQLite's own words for it, whichever road the statement took): the shop can act on it.
    const bool full = message.contains(QLatin1String(sqlite3_errstr(SQLITE_FULL)));
    return Error::errorWithTranslationKey(full ? QStringLiteral("alertMessageDiskFull") : QStringLiteral("alertMessageDatabaseError"), 0,
                                          QStringLiteral("DatabaseError"))
        .withDetail(message + QStringLiteral(" [") + sql.simplified() + QStringLiteral("]"));
}

bool DatabaseConnection::read(const QString& sql, const QVariantList& binds, const SqliteReads::RowHandler& row,
                              Error* error)
{
    if (!open(error))
        return false;
    if (RefusedReads::takeRefusal(sql)) {
        setError(error, errorFromSql(QStringLiteral("not authorized"), sql));
        return false;
    }
    // A reading statement is kept prepared: parsing it again was most of a short read's time (loading a
    // document runs a dozen of them); a statement of other text (a schema statement, an EXPLAIN) is not kept.
    const bool keep = sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
    QVariantList values;
    values.reserve(binds.size());
    for (const QVariant& v : binds)
        values.append(toSqlValue(v));
    QString failure;
    if (!m_reads.run(sql, values, keep, row, &failure)) {
        setError(error, errorFromSql(failure, sql));
        return false;
    }
    return true;
}

Rows DatabaseConnection::query(const QString& sql, const QVariantList& binds, Error* error)
{
    Rows rows;
    const bool ok = read(
        sql, binds,
        [&rows](const QStringList& names, const QVariantList& values) {
            Row row;
            for (qsizetype i = 0; i < names.size(); ++i)
                row.insert(names.at(i), values.at(i));
            rows.append(std::move(row));
            return true;
        },
        error);
    if (!ok)
        rows.clear();
    return rows;
}

Fetched<Rows> DatabaseConnection::fetchRows(const QString& sql, const QVariantList& binds)
{
    Error error;
    Rows rows = query(sql, binds, &error);
    return Fetched<Rows>::from(std::move(rows), std::move(error));
}

bool DatabaseConnection::forEachRow(const QString& sql, const QVariantList& binds,
                                    const std::function<void(const QVariantList&)>& row, Error* error)
{
    return read(
        sql, binds,
        [&row](const QStringList&, const QVariantList& values) {
            row(values);
            return true;
        },
        error);
}

bool DatabaseConnection::forEachRowWhile(const QString& sql, const QVariantList& binds,
                                         const std::function<bool(const QVariantList&)>& row, Error* error)
{
    return read(sql, binds, [&row](const QStringList&, const QVariantList& values) { return row(values); }, error);
}

Fetched<QList<std::shared_ptr<PersistentRecord>>> DatabaseConnection::fetchAsModelClass(const QString& sql,
                                                                                      const RecordClass& cls,
                                                                                      const QVariantList& binds)
{
    Error error;
    QList<std::shared_ptr<PersistentRecord>> out = queryAsModelClass(sql, cls, binds, &error);
    return Fetched<QList<std::shared_ptr<PersistentRecord>>>::from(std::move(out), std::move(error));
}

QList<std::shared_ptr<PersistentRecord>> DatabaseConnection::queryAsModelClass(const QString& sql,
                                                                              const RecordClass& cls,
                                                                              const QVariantList& binds,
                                                                              Error* error)
{
    QList<std::shared_ptr<PersistentRecord>> out;
    for (const Row& row : query(sql, binds, error))
        out.append(PersistentRecord::fromRow(cls, row));
    return out;
}

int DatabaseConnection::execute(const QString& sql, const QVariantList& binds, Error* error, QVariant* lastInsertId)
{
    if (!open(error))
        return -1;
    std::shared_ptr<QSqlQuery> q = m_statements.value(sql);
    if (!q) {
        q = std::make_shared<QSqlQuery>(m_db);
        if (!q->prepare(sql)) {
            setError(error, errorFromSql(q->lastError().text(), sql));
            return -1;
        }
        // Schema statements and one-off texts are not worth keeping.
        if (sql.startsWith(QLatin1String("INSERT")) || sql.startsWith(QLatin1String("UPDATE"))
            || sql.startsWith(QLatin1String("DELETE"))) {
            if (m_statements.size() > 400)
                m_statements.clear();
            m_statements.insert(sql, q);
        }
    }
    for (int i = 0; i < binds.size(); ++i)
        q->bindValue(i, toSqlValue(binds.at(i)));
    return executePrepared(*q, sql, error, lastInsertId);
}

std::shared_ptr<QSqlQuery> DatabaseConnection::prepareStatement(const QString& sql, Error* error)
{
    if (!open(error))
        return nullptr;
    auto q = std::make_shared<QSqlQuery>(m_db);
    if (!q->prepare(sql)) {
        setError(error, errorFromSql(q->lastError().text(), sql));
        return nullptr;
    }
    return q;
}

int DatabaseConnection::executePrepared(QSqlQuery& q, const QString& sql, Error* error, QVariant* lastInsertId)
{
    if (!q.exec()) {
        setError(error, errorFromSql(q.lastError().text(), sql));
        q.finish();
        return -1;
    }
    if (lastInsertId)
        *lastInsertId = q.lastInsertId();
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

bool DatabaseConnection::inTransaction(const std::function<bool(Error*)>& work, Error* error)
{
    if (!open(error))
        return false;
    Error local;
    const bool outer = m_depth == 0;
    const QString savepoint = QStringLiteral("sp%1").arg(++m_savepoint);
    const QString begin = outer ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + savepoint;
    if (execute(begin, {}, &local) < 0) {
        setError(error, local);
        return false;
    }
    const qsizetype pending = m_onCommit.size();
    const qsizetype pendingUndo = m_onRollback.size();
    ++m_depth;
    bool ok = false;
    try {
        ok = work(&local);
    } catch (const std::exception& e) {
        local = Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseError")).withDetail(e.what());
        ok = false;
    }
    --m_depth;
    if (ok) {
        const QString end = outer ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint;
        ok = execute(end, {}, &local) >= 0;
    }
    if (!ok) {
        Error ignored;
        execute(outer ? QStringLiteral("ROLLBACK") : QStringLiteral("ROLLBACK TO ") + savepoint, {}, &ignored);
        if (!outer)
            execute(QStringLiteral("RELEASE ") + savepoint, {}, &ignored);
        // What the rolled-back work asked to do after the commit never happens.
        m_onCommit.erase(m_onCommit.begin() + pending, m_onCommit.end());
        const QList<std::function<void()>> undo = m_onRollback.mid(pendingUndo);
        m_onRollback.erase(m_onRollback.begin() + pendingUndo, m_onRollback.end());
        for (const auto& fn : undo)
            fn();
        if (local.isNull())
            local = Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed"));
        setError(error, local);
        return false;
    }
    if (outer) {
        m_onRollback.clear();
        const auto done = std::move(m_onCommit);
        m_onCommit.clear();
        for (const auto& fn : done)
            fn();
    }
    return true;
}

void DatabaseConnection::afterCommit(std::function<void()> fn)
{
    if (m_depth == 0)
        fn();
    else
        m_onCommit.append(std::move(fn));
}

void DatabaseConnection::afterRollback(std::function<void()> fn)
{
    if (m_depth > 0)
        m_onRollback.append(std::move(fn));
}

QStringList DatabaseConnection::columnsOfTable(const QString& table)
{
    auto it = m_columns.find(table);
    if (it != m_columns.end())
        return it.value();
    QStringList cols;
    // A table name cannot be bound; only names made of word characters are looked up at all.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (valid.match(table).hasMatch()) {
        for (const Row& r : query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            cols << r.value(QStringLiteral("name")).toString();
    }
    if (!cols.isEmpty())
        m_columns.insert(table, cols);
    return cols;
}

void DatabaseConnection::forgetTableColumns()
{
    m_columns.clear();
    // A changed table invalidates statements prepared against it.
    m_statements.clear();
    m_reads.clear();
    m_writeShapes.clear();
}
