#include "db/Schema.h"

#include "db/DatabaseConnection.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString readResource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Splits a file into statements at semicolons that end a line (the schema files keep one per line end).
QStringList statements(const QString& text)
{
    QStringList out;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) && current.trimmed().isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            out << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QStringList loggedTables(const QString& text)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("^--\\s*@log\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*$"),
                                       QRegularExpression::MultilineOption);
    auto it = re.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

bool runAll(DatabaseConnection& db, const QString& text, Error* error)
{
    for (const QString& s : statements(text)) {
        if (db.execute(s, {}, error) < 0)
            return false;
    }
    return true;
}

bool ensureLogTable(DatabaseConnection& db, const QString& table, Error* error)
{
    const QString log = table + QStringLiteral("_log");
    const Rows info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, error);
    if (info.isEmpty()) {
        setError(error, DatabaseConnection::errorFromSql(QStringLiteral("logged table missing"), table));
        return false;
    }
    if (db.columnsOfTable(log).isEmpty()) {
        if (db.execute(QStringLiteral("CREATE TABLE %1 (log_id INTEGER PRIMARY KEY AUTOINCREMENT, log_action TEXT, "
                                      "log_date TEXT, log_transfer INTEGER DEFAULT 0, log_transfer_date TEXT, "
                                      "log_transfer2 INTEGER DEFAULT 0, log_transfer2_date TEXT)")
                           .arg(log),
                       {}, error) < 0)
            return false;
        db.forgetTableColumns();
    }
    const QStringList have = db.columnsOfTable(log);
    for (const Row& c : info) {
        const QString name = c.value(QStringLiteral("name")).toString();
        if (have.contains(name))
            continue;
        const QString type = c.value(QStringLiteral("type")).toString();
        if (db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(log, name, type), {}, error) < 0)
            return false;
    }
    db.forgetTableColumns();
    // The start reads the largest key of every table, log tables too: an index makes that one lookup.
    if (db.columnsOfTable(log).contains(QStringLiteral("map"))
        && db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_map ON %1 (map)").arg(log), {}, error) < 0)
        return false;
    return true;
}

} // namespace

bool Schema::apply(DatabaseConnection& db, Error* error)
{
    const bool ok = db.inTransaction(
        [&](Error* e) {
            if (db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migration (library TEXT NOT NULL, "
                                          "number INTEGER NOT NULL, applied TEXT, PRIMARY KEY (library, number))"),
                           {}, e) < 0)
                return false;
            for (const QString& lib : libraries()) {
                const QString folder = QStringLiteral(":/schema/") + lib;
                QStringList logged;
                for (const QString& f : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
                    const QString text = readResource(folder + QLatin1Char('/') + f);
                    logged += loggedTables(text);
                    if (!runAll(db, text, e))
                        return false;
                }
                const Rows done = db.query(QStringLiteral("SELECT number FROM schema_migration WHERE library = ?"),
                                           {lib}, e);
                QList<int> applied;
                for (const Row& r : done)
                    applied << r.value(QStringLiteral("number")).toInt();
                const QString migrations = folder + QStringLiteral("/migrations");
                for (const QString& f :
                     QDir(migrations).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
                    const int number = f.section(QLatin1Char('.'), 0, 0).toInt();
                    const QString text = readResource(migrations + QLatin1Char('/') + f);
                    logged += loggedTables(text);
                    if (number <= 0 || applied.contains(number))
                        continue;
                    if (!runAll(db, text, e))
                        return false;
                    if (db.execute(QStringLiteral("INSERT INTO schema_migration (library, number, applied) "
                                                  "VALUES (?, ?, datetime('now','localtime'))"),
                                   {lib, number}, e) < 0)
                        return false;
                }
                db.forgetTableColumns();
                for (const QString& t : logged) {
                    if (!ensureLogTable(db, t, e))
                        return false;
                }
            }
            return true;
        },
        error);
    db.forgetTableColumns();
    return ok;
}

bool Schema::openDatabase(const QString& path, Error* error)
{
    // Made owner-only before SQLite opens it: its journal files take the database file's permissions.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!path.isEmpty() && path != QLatin1String(":memory:")) {
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
            if (QFileInfo::exists(path + suffix))
                QFile::setPermissions(path + suffix, ownerOnly);
        }
    }
    DatabaseConnection::setDatabaseFile(path);
    return apply(DatabaseConnection::forCurrentThread(), error);
}

void Schema::ensureStatistics(DatabaseConnection& db)
{
    Error e;
    const Rows have = db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'"), {}, &e);
    if (!e && !have.isEmpty() && !db.query(QStringLiteral("SELECT 1 FROM sqlite_stat1 LIMIT 1"), {}, &e).isEmpty())
        return;
    db.execute(QStringLiteral("PRAGMA analysis_limit = 400"), {}, &e);
    if (db.execute(QStringLiteral("ANALYZE"), {}, &e) < 0)
        qWarning().noquote() << "the query planner's statistics could not be made:" << e.detail();
}

void Schema::optimize(DatabaseConnection& db)
{
    Error e;
    db.execute(QStringLiteral("PRAGMA analysis_limit = 400"), {}, &e);
    db.execute(QStringLiteral("PRAGMA optimize"), {}, &e);
}
