#include "db/Schema.h"

#include "db/DatabaseBackup.h"
#include "db/DatabaseConnection.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

#include <sqlite3.h>

namespace {

struct SchemaFileText {
    QString name;
    QString text;
};

struct SchemaMigration {
    QString library;
    int number = 0;
    QString name;
    QString text;
};

// Every library's files: the declaring files first (library by library, in name order), then the
// migrations in the same order, and the tables with a change-log twin.
struct SchemaSource {
    QList<SchemaFileText> files;
    QList<SchemaMigration> migrations;
    QStringList logged;
};

// A fresh database's schema: after the declaring files alone, and whole.
struct ExpectedSchema {
    SchemaShape declared;
    SchemaShape full;
};

QString readSchemaFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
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

Error schemaError(const QString& what, const QString& where)
{
    return DatabaseConnection::errorFromSql(what, where);
}

bool loadSource(const QString& root, SchemaSource* source, Error* error)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)"));
    for (const QString& lib : Schema::libraries()) {
        const QString folder = root + QLatin1Char('/') + lib;
        for (const QString& f : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            const QString text = readSchemaFile(folder + QLatin1Char('/') + f);
            source->logged += loggedTables(text);
            source->files.append({lib + QLatin1Char('/') + f, text});
        }
        QHash<int, QString> seen;
        const QString migrations = folder + QStringLiteral("/migrations");
        for (const QString& f : QDir(migrations).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch m = numbered.match(f);
            const int number = m.hasMatch() ? m.captured(1).toInt() : 0;
            // Migrations are told apart by their number: two files with one number would run only one.
            if (number <= 0 || seen.contains(number)) {
                setError(error, schemaError(number <= 0 ? QStringLiteral("a migration's name must start with its number")
                                                        : QStringLiteral("two migrations share number %1 (%2)")
                                                              .arg(number)
                                                              .arg(seen.value(number)),
                                            lib + QStringLiteral("/migrations/") + f));
                return false;
            }
            seen.insert(number, f);
            const QString text = readSchemaFile(migrations + QLatin1Char('/') + f);
            source->logged += loggedTables(text);
            source->migrations.append({lib, number, lib + QStringLiteral("/migrations/") + f, text});
        }
    }
    source->logged.removeDuplicates();
    return true;
}

// `tick`, when given, hears each statement done (an upgrade's window shows how far the steps are).
bool runStatements(DatabaseConnection& db, const QString& text, Error* error, const std::function<void()>& tick = {})
{
    for (const QString& s : Schema::statements(text)) {
        if (db.execute(s, {}, error) < 0)
            return false;
        if (tick)
            tick();
    }
    return true;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool ensureLogTable(DatabaseConnection& db, const QString& table, Error* error)
{
    const QString log = table + QStringLiteral("_log");
    const Rows info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)), {}, error);
    if (info.isEmpty()) {
        setError(error, schemaError(QStringLiteral("logged table missing"), table));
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
        if (db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(log, quoted(name), type), {}, error) < 0)
            return false;
    }
    db.forgetTableColumns();
    // The start reads the largest key of every table, log tables too: an index makes that one lookup.
    if (db.columnsOfTable(log).contains(QStringLiteral("map"))
        && db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_map ON %1 (map)").arg(log), {}, error) < 0)
        return false;
    // The rows both transfers have confirmed, which the start's upkeep removes: found without reading the
    // rows still owed, however many a device without a back office keeps.
    if (db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_taken ON %1 (log_id) WHERE log_transfer = 1 "
                                  "AND log_transfer2 = 1")
                       .arg(log),
                   {}, error) < 0)
        return false;
    return true;
}

// An index or trigger of the database that neither the declaring files nor the migrations made as it is
// now: dropped, so that the declaring files make it again as they declare it.
bool isOutdated(const QMap<QString, QString>& have, const QMap<QString, QString>& declared,
                const QMap<QString, QString>& full, const QString& name)
{
    return have.contains(name) && declared.contains(name) && have.value(name) != declared.value(name)
        && have.value(name) != full.value(name);
}

// The declared columns an existing table lacks, the outdated indexes and triggers: what the declaring
// files alone cannot bring to an existing database.
struct DeclaredGaps {
    QList<QPair<QString, SchemaShape::Column>> columns;
    QStringList indexes;
    QStringList triggers;
    bool isEmpty() const { return columns.isEmpty() && indexes.isEmpty() && triggers.isEmpty(); }
};

DeclaredGaps declaredGaps(const ExpectedSchema& expected, const SchemaShape& have)
{
    DeclaredGaps gaps;
    for (auto t = expected.declared.tables.begin(); t != expected.declared.tables.end(); ++t) {
        const auto table = have.tables.find(t.key());
        const auto full = expected.full.tables.find(t.key());
        if (table == have.tables.end() || full == expected.full.tables.end())
            continue;
        for (const SchemaShape::Column& c : t.value().columns) {
            if (!table.value().column(c.name) && full.value().column(c.name))
                gaps.columns.append({t.key(), c});
        }
    }
    for (const QString& name : expected.declared.indexes.keys()) {
        if (!name.startsWith(QLatin1String("sqlite_"))
            && isOutdated(have.indexes, expected.declared.indexes, expected.full.indexes, name))
            gaps.indexes << name;
    }
    for (const QString& name : expected.declared.triggers.keys()) {
        if (isOutdated(have.triggers, expected.declared.triggers, expected.full.triggers, name))
            gaps.triggers << name;
    }
    return gaps;
}

bool addDeclaredColumns(DatabaseConnection& db, const ExpectedSchema& expected, Error* error)
{
    Error e;
    const DeclaredGaps gaps = declaredGaps(expected, SchemaShape::of(db, &e));
    if (e) {
        setError(error, e);
        return false;
    }
    for (const auto& [table, column] : gaps.columns) {
        const QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(table), column.declaration);
        if (db.execute(sql, {}, &e) < 0) {
            // SQLite's message alone would not say which declaration it could not add.
            setError(error, e.withDetail(table + QLatin1Char('.') + column.name + QStringLiteral(": ") + e.detail()));
            return false;
        }
    }
    for (const QString& index : gaps.indexes) {
        if (db.execute(QStringLiteral("DROP INDEX %1").arg(quoted(index)), {}, error) < 0)
            return false;
    }
    for (const QString& trigger : gaps.triggers) {
        if (db.execute(QStringLiteral("DROP TRIGGER %1").arg(quoted(trigger)), {}, error) < 0)
            return false;
    }
    db.forgetTableColumns();
    return true;
}

QList<SchemaMigration> pendingMigrations(DatabaseConnection& db, const SchemaSource& source, Error* error)
{
    QSet<QString> applied;
    if (!db.columnsOfTable(QStringLiteral("schema_migration")).isEmpty()) {
        for (const Row& r : db.query(QStringLiteral("SELECT library, number FROM schema_migration"), {}, error))
            applied.insert(r.value(QStringLiteral("library")).toString() + QLatin1Char('/')
                           + QString::number(r.value(QStringLiteral("number")).toInt()));
    }
    QList<SchemaMigration> out;
    for (const SchemaMigration& m : source.migrations) {
        if (!applied.contains(m.library + QLatin1Char('/') + QString::number(m.number)))
            out.append(m);
    }
    return out;
}

// The steps that make a fresh database and upgrade an old one alike. `expected` is null for a fresh
// database; `afterDeclared` runs once the declaring files have run.
bool runSchemaSteps(DatabaseConnection& db, const SchemaSource& source, const ExpectedSchema* expected,
                    const std::function<bool(Error*)>& afterDeclared, Error* error,
                    const std::function<void()>& tick = {})
{
    if (db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migration (library TEXT NOT NULL, "
                                  "number INTEGER NOT NULL, applied TEXT, PRIMARY KEY (library, number))"),
                   {}, error) < 0)
        return false;
    // Columns first: a declaring file's index may name a column its table gained since.
    if (expected && !addDeclaredColumns(db, *expected, error))
        return false;
    for (const SchemaFileText& f : source.files) {
        if (!runStatements(db, f.text, error, tick))
            return false;
    }
    db.forgetTableColumns();
    if (afterDeclared && !afterDeclared(error))
        return false;
    const QList<SchemaMigration> pending = pendingMigrations(db, source, error);
    for (const SchemaMigration& m : pending) {
        Error e;
        if (!runStatements(db, m.text, &e, tick)) {
            setError(error, e.withDetail(m.name + QStringLiteral(": ") + e.detail()));
            return false;
        }
        if (db.execute(QStringLiteral("INSERT INTO schema_migration (library, number, applied) "
                                      "VALUES (?, ?, datetime('now','localtime'))"),
                       {m.library, m.number}, error) < 0)
            return false;
    }
    db.forgetTableColumns();
    // A migration that rebuilds a table (make a new one, copy, drop, rename) drops the indexes and triggers
    // the declaring files made on it: they are made again, so that what the files declare always holds.
    if (!pending.isEmpty()) {
        for (const SchemaFileText& f : source.files) {
            if (!runStatements(db, f.text, error, tick))
                return false;
        }
        db.forgetTableColumns();
    }
    for (const QString& t : source.logged) {
        if (!ensureLogTable(db, t, error))
            return false;
        if (tick)
            tick();
    }
    return true;
}

bool buildExpected(const SchemaSource& source, ExpectedSchema* expected, Error* error)
{
    const auto memory = DatabaseConnection::openSeparate(QStringLiteral(":memory:"));
    return runSchemaSteps(*memory, source, nullptr,
                          [&](Error* e) {
                              expected->declared = SchemaShape::of(*memory, e);
                              return !e || e->isNull();
                          },
                          error)
        && (expected->full = SchemaShape::of(*memory, error), !error || error->isNull());
}

bool expectedSchema(const QString& root, const SchemaSource& source, ExpectedSchema* out, Error* error)
{
    static QMutex mutex;
    static QHash<QString, ExpectedSchema> cache;
    QMutexLocker lock(&mutex);
    // Files under a folder of the disk may change between two calls (tests write their own); the
    // built-in ones cannot.
    const bool cacheable = root.startsWith(QLatin1Char(':'));
    if (cacheable && cache.contains(root)) {
        *out = cache.value(root);
        return true;
    }
    Error e;
    if (!buildExpected(source, out, &e)) {
        setError(error, e);
        return false;
    }
    if (cacheable)
        cache.insert(root, *out);
    return true;
}

bool isMissing(const SchemaShape::Difference& d)
{
    return d.kind == SchemaShape::Difference::Missing;
}

// What `have` lacks or holds differently from a fresh database, and every index and trigger the declaring
// files name that it lacks: the fresh database is made by the same steps, so a step that loses a declared
// object would hide it from a comparison with the fresh database alone.
QList<SchemaShape::Difference> remainingDifferences(const ExpectedSchema& expected, const SchemaShape& have)
{
    QList<SchemaShape::Difference> out;
    QSet<QString> named;
    for (const SchemaShape::Difference& d : SchemaShape::compare(expected.full, have)) {
        if (d.kind == SchemaShape::Difference::Extra)
            continue;
        out.append(d);
        named.insert(d.object + QLatin1Char(' ') + d.where());
    }
    for (const SchemaShape::Difference& d : SchemaShape::compare(expected.declared, have)) {
        if (d.kind == SchemaShape::Difference::Missing && (d.object == QLatin1String("index") || d.object == QLatin1String("trigger"))
            && !d.table.startsWith(QLatin1String("sqlite_")) && !named.contains(d.object + QLatin1Char(' ') + d.where()))
            out.append(d);
    }
    return out;
}

Error upgradeFailed(const QString& backupFile, const Error& cause)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseUpgradeFailed"), 0,
                                          QStringLiteral("DatabaseError"))
        .withArguments({QDir::toNativeSeparators(backupFile)})
        .withDetail(cause.detail().isEmpty() ? cause.errorMessage() : cause.detail());
}

// SQLite's own words for a file that is no database or whose pages are broken: trying again cannot help.
bool isDamaged(const Error& e)
{
    const QString text = e.detail() + QLatin1Char(' ') + e.errorMessage();
    return text.contains(QLatin1String("file is not a database"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("database disk image is malformed"), Qt::CaseInsensitive);
}

Error damagedDatabase(const QString& path, const Error& cause)
{
    const QFileInfo info(path);
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseDamaged"), 0, QStringLiteral("DatabaseError"))
        .withArguments({QDir::toNativeSeparators(info.absoluteFilePath()),
                        QDir::toNativeSeparators(info.absoluteDir().filePath(QStringLiteral("backups")))})
        .withDetail(cause.detail().isEmpty() ? cause.errorMessage() : cause.detail());
}

Schema::UpgradeProgress& upgradeProgressStorage()
{
    static Schema::UpgradeProgress progress;
    return progress;
}

QMutex& upgradeProgressMutex()
{
    static QMutex mutex;
    return mutex;
}

Schema::UpgradeProgress upgradeProgress()
{
    QMutexLocker lock(&upgradeProgressMutex());
    return upgradeProgressStorage();
}

} // namespace

void Schema::setUpgradeProgress(UpgradeProgress progress)
{
    QMutexLocker lock(&upgradeProgressMutex());
    upgradeProgressStorage() = std::move(progress);
}

QStringList Schema::statements(const QString& text)
{
    QStringList out;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (current.trimmed().isEmpty() && line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (sqlite3_complete(current.toUtf8().constData())) {
            out << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QString Schema::backupFileFor(const QString& databaseFile)
{
    const QFileInfo info(databaseFile);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString ending = info.suffix() + DatabaseBackup::suffix();
    QString file = info.absoluteDir().filePath(
        QStringLiteral("backups/%1-%2.%3").arg(info.completeBaseName(), stamp, ending));
    // Two upgrades in one second (a retried start) keep both copies, the later one numbered above every copy
    // of that second: the first may be gone already (only the newest is kept), and the number orders them.
    int highest = QFileInfo::exists(file) ? 1 : 0;
    const QRegularExpression numbered(QStringLiteral("^%1-%2-(\\d+)\\.").arg(QRegularExpression::escape(info.completeBaseName()), stamp));
    for (const QString& f : QDir(info.absoluteDir().filePath(QStringLiteral("backups"))).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = numbered.match(f);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    if (highest > 0)
        file = info.absoluteDir().filePath(
            QStringLiteral("backups/%1-%2-%3.%4").arg(info.completeBaseName(), stamp).arg(highest + 1).arg(ending));
    return file;
}

QStringList Schema::removeOlderBackups(const QString& databaseFile, const QString& written, int keep)
{
    const QFileInfo info(databaseFile);
    QDir folder(info.absoluteDir().filePath(QStringLiteral("backups")));
    // Only the names `backupFileFor` gives: whatever else someone put there is not ours to remove.
    // Earlier builds kept their copies uncompressed; a copy cut off by a kill was left as its .part.
    const QRegularExpression name(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?\\.%2(?:%3(\\.part)?)?$")
                                      .arg(QRegularExpression::escape(info.completeBaseName()),
                                           QRegularExpression::escape(info.suffix()),
                                           QRegularExpression::escape(DatabaseBackup::suffix())));
    const QString writtenName = written.isEmpty() ? QString() : QFileInfo(written).fileName();
    struct Copy {
        QString stamp;
        int number = 1;
        QString file;
    };
    QList<Copy> copies;
    QStringList cut;
    for (const QString& f : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(f);
        if (!m.hasMatch() || f == writtenName)
            continue;
        if (m.hasCaptured(3))
            cut << f;
        else
            copies.append({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), f});
    }
    // Newest first: by the time in the name, then by the number a second copy in the same second got.
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
    });
    const qsizetype others = std::max(0, writtenName.isEmpty() ? keep : keep - 1);
    QStringList going = cut;
    for (qsizetype i = others; i < copies.size(); ++i)
        going << copies.at(i).file;
    QStringList removed;
    for (const QString& f : going) {
        if (folder.remove(f))
            removed << f;
        else
            qWarning().noquote() << "database: an older copy could not be removed:" << folder.filePath(f);
    }
    return removed;
}

SchemaShape Schema::expectedShape(const QString& root, Error* error)
{
    SchemaSource source;
    ExpectedSchema expected;
    if (!loadSource(root, &source, error) || !expectedSchema(root, source, &expected, error))
        return {};
    return expected.full;
}

QList<SchemaShape::Difference> Schema::check(DatabaseConnection& db, const QString& root, Error* error)
{
    SchemaSource source;
    ExpectedSchema expected;
    if (!loadSource(root, &source, error) || !expectedSchema(root, source, &expected, error))
        return {};
    Error e;
    const SchemaShape have = SchemaShape::of(db, &e);
    if (e) {
        setError(error, e);
        return {};
    }
    return remainingDifferences(expected, have);
}

bool Schema::apply(DatabaseConnection& db, Error* error, SchemaUpgrade* report, const UpgradeStep& duringUpgrade)
{
    return applyFrom(resourceRoot(), db, error, report, duringUpgrade);
}

namespace {

// Whether the database holds no table of its own yet (a fresh device's).
bool holdsNoTable(DatabaseConnection& db, bool* empty, Error* error)
{
    Error e;
    const Rows tables = db.query(
        QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                       "ESCAPE '\\'"),
        {}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    *empty = tables.value(0).value(QStringLiteral("n")).toInt() == 0;
    return true;
}

// Whether the database lacks anything the schema has: a pending migration, a declared gap, a missing table,
// index or trigger, or a change log (or a change log's index).
bool upgradeNeeded(const SchemaSource& source, const ExpectedSchema& expected, const SchemaShape& have,
                   const QList<SchemaMigration>& pending)
{
    bool needed = !pending.isEmpty() || !declaredGaps(expected, have).isEmpty();
    for (const SchemaShape::Difference& d : SchemaShape::compare(expected.declared, have))
        needed = needed || (isMissing(d) && d.object != QLatin1String("column"));
    // The change logs and their indexes are made by the steps themselves, not declared in a file.
    const auto isOfLog = [&](const SchemaShape::Difference& d) {
        if (d.table.endsWith(QLatin1String("_log")))
            return true;
        return d.object == QLatin1String("index")
            && std::any_of(source.logged.cbegin(), source.logged.cend(),
                           [&](const QString& t) { return d.table.startsWith(t + QStringLiteral("_log_")); });
    };
    for (const SchemaShape::Difference& d : SchemaShape::compare(expected.full, have))
        needed = needed || (isMissing(d) && isOfLog(d));
    return needed;
}

// The copy an upgrade starts from, next to the database (none for one in memory); once it is whole the
// older copies go. `copied` hears the bytes copied.
bool copyBeforeUpgrade(DatabaseConnection& db, const std::function<void(qint64, qint64)>& copied, QString* backupFile,
                       Error* error)
{
    const QString path = db.path();
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return true;
    *backupFile = Schema::backupFileFor(path);
    copied(0, 1);
    if (!DatabaseBackup::copyTo(db, *backupFile, error, [&copied](qint64 at, qint64 total) { copied(at, total); }))
        return false;
    // The copy is whole: only then do the oldest ones go.
    const QStringList removed = Schema::removeOlderBackups(path, *backupFile, Schema::BackupsKept);
    if (!removed.isEmpty())
        qInfo().noquote() << "database: older copies removed:" << removed.join(QStringLiteral(", "));
    return true;
}

// The steps' statements, counted beforehand, are the measure of how far the upgrade is; the work that
// belongs to it is the last one.
qint64 upgradeStepCount(const SchemaSource& source, const QList<SchemaMigration>& pending)
{
    qint64 steps = 1 + source.logged.size();
    for (const SchemaFileText& f : source.files)
        steps += Schema::statements(f.text).size() * (pending.isEmpty() ? 1 : 2);
    for (const SchemaMigration& m : pending)
        steps += Schema::statements(m.text).size();
    return steps;
}

// Copies the database, then runs the steps and the work that belongs to the upgrade in one transaction,
// telling how far it is; a failure rolls it all back and names the copy.
bool upgradeExisting(DatabaseConnection& db, const SchemaSource& source, const ExpectedSchema& expected,
                     const QList<SchemaMigration>& pending, const Schema::UpgradeStep& duringUpgrade,
                     SchemaUpgrade* done, Error* error)
{
    using Stage = Schema::UpgradeStage;
    const Schema::UpgradeProgress progress = upgradeProgress();
    const auto tell = [&progress](Stage stage, qint64 at, qint64 total) {
        if (progress)
            progress(stage, at, total);
    };
    if (!copyBeforeUpgrade(db, [&tell](qint64 at, qint64 total) { tell(Stage::Copying, at, total); }, &done->backupFile,
                           error))
        return false;
    const qint64 steps = upgradeStepCount(source, pending);
    qint64 stepsDone = 0;
    const auto tick = [&] { tell(Stage::Updating, std::min(++stepsDone, steps - 1), steps); };
    tell(Stage::Updating, 0, steps);
    qInfo().noquote() << "database: upgrading" << db.path() << "to this version's schema; copy before it:"
                      << done->backupFile;
    Error e;
    const bool ok = db.inTransaction(
        [&](Error* step) {
            return runSchemaSteps(db, source, &expected, {}, step, tick) && (!duringUpgrade || duringUpgrade(db, step));
        },
        &e);
    db.forgetTableColumns();
    if (!ok) {
        qWarning().noquote() << "database: the upgrade failed and was rolled back:" << e.errorMessage() << e.detail();
        setError(error, upgradeFailed(done->backupFile, e));
        return false;
    }
    done->upgraded = true;
    tell(Stage::Updating, steps, steps);
    return true;
}

} // namespace

bool Schema::applyFrom(const QString& root, DatabaseConnection& db, Error* error, SchemaUpgrade* report,
                       const UpgradeStep& duringUpgrade)
{
    SchemaUpgrade done;
    SchemaSource source;
    bool fresh = false;
    if (!loadSource(root, &source, error) || !holdsNoTable(db, &fresh, error))
        return false;
    if (fresh) {
        const bool ok = db.inTransaction([&](Error* step) { return runSchemaSteps(db, source, nullptr, {}, step); },
                                         error);
        db.forgetTableColumns();
        if (ok && report)
            *report = done;
        return ok;
    }

    ExpectedSchema expected;
    if (!expectedSchema(root, source, &expected, error))
        return false;
    Error e;
    SchemaShape have = SchemaShape::of(db, &e);
    const QList<SchemaMigration> pending = pendingMigrations(db, source, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    if (upgradeNeeded(source, expected, have, pending)) {
        if (!upgradeExisting(db, source, expected, pending, duringUpgrade, &done, error))
            return false;
        have = SchemaShape::of(db, &e);
    }
    done.remaining = remainingDifferences(expected, have);
    for (const SchemaShape::Difference& d : done.remaining)
        qWarning().noquote() << "database:" << d.text();
    if (report)
        *report = done;
    return true;
}

bool Schema::openDatabase(const QString& path, Error* error, SchemaUpgrade* report, const UpgradeStep& duringUpgrade)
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
    Error e;
    if (apply(DatabaseConnection::forCurrentThread(), &e, report, duringUpgrade))
        return true;
    setError(error, isDamaged(e) ? damagedDatabase(path, e) : e);
    return false;
}

bool Schema::hasStatistics(DatabaseConnection& db)
{
    Error e;
    const Rows have = db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'"), {}, &e);
    return !e && !have.isEmpty() && !db.query(QStringLiteral("SELECT 1 FROM sqlite_stat1 LIMIT 1"), {}, &e).isEmpty();
}

void Schema::ensureStatistics(DatabaseConnection& db)
{
    if (hasStatistics(db))
        return;
    Error e;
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
