#pragma once

// The documents of the history benches: 10,000 or 1,000,000 finished documents of two stores and two
// devices, their totals, payment rows, e-invoicing traces, some links, cash movements and parked sales.
// The first 400 fall on `benchDay` (store S1, device PDA1); the rest on the 200 days before it. Each
// database is generated once into the benchmarks' data folder (<prefix>_<n>.sqlite, see `benchDataFolder`)
// and reused; a benchmark that writes works on a copy of its own (`benchOpenCopy`), so that the next run
// finds the database as it was made.

#include "support/CoreTestApplication.h"
#include "support/SwitchDatabase.h"

#include "core/DateTimeMethods.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace HistoryBenchData {

// Where generated databases are kept between runs: $TAMEIO_BENCH_DATA_DIR, or a folder in the system's
// temporary folder; never the working folder (the checkout when run from there).
inline QString benchDataFolder()
{
    QString root = qEnvironmentVariable("TAMEIO_BENCH_DATA_DIR");
    if (root.isEmpty())
        root = QDir(QDir::tempPath()).filePath(QStringLiteral("tameio-bench-data"));
    QDir().mkpath(root);
    return root;
}

// Closes this thread's database with everything written into the file itself, so that it can be moved or copied.
inline void benchCloseDatabase()
{
    QSqlQuery(DatabaseConnection::forCurrentThread().database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::closeForCurrentThread();
    DatabaseConnection::setDatabaseFile(QString());
}

// The index TAMEIO_BENCH_WITHOUT_INDEX names, to check that the goals catch a regression: the benchmarks
// then work on copies of their databases without it. Empty when unset; a name that is no plain SQL name is
// refused (it is pasted into a statement).
inline QString benchIndexLeftOut()
{
    const QString name = qEnvironmentVariable("TAMEIO_BENCH_WITHOUT_INDEX");
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.isEmpty() && !plain.match(name).hasMatch()) {
        std::fprintf(stderr, "TAMEIO_BENCH_WITHOUT_INDEX: not an index name: %s\n", qPrintable(name));
        std::exit(2);
    }
    return name;
}

// Opens a benchmark's database file. Its schema is brought up to date at its first opening in the program;
// later openings (a paired ratio goes back and forth between two databases) only switch this thread's
// connection to it, as fast as it can be. `scratch`: the file is a copy of the program's own, free to change.
inline void benchOpenFile(const QString& path, bool scratch = false)
{
    static QHash<QString, QString> opened; // the file asked for, and the file opened for it
    static QTemporaryDir regressed;
    const auto known = opened.constFind(path);
    if (known != opened.constEnd()) {
        switchDatabaseTo(known.value());
        return;
    }
    PersistentRecord::uncacheAllModels();
    const QString without = benchIndexLeftOut();
    QString file = path;
    if (!without.isEmpty() && !scratch) {
        // Never on the kept database: the next run would measure the regression as the norm.
        DatabaseConnection::closeForCurrentThread();
        DatabaseConnection::setDatabaseFile(QString());
        file = regressed.filePath(QString::number(opened.size()) + QLatin1Char('_') + QFileInfo(path).fileName());
        QFile::copy(path, file);
    }
    Schema::openDatabase(file);
    if (!without.isEmpty()) {
        QSqlQuery(DatabaseConnection::forCurrentThread().database()).exec(QStringLiteral("DROP INDEX IF EXISTS ") + without);
        std::fprintf(stderr, "%s: without the index %s\n", qPrintable(QFileInfo(path).fileName()), qPrintable(without));
    }
    opened.insert(path, file);
}

// Opens the kept database `name`, made first by `fill` when missing. It is made under another name and
// renamed when complete, so that an interrupted run leaves nothing half-made to be reused.
inline void benchOpenKept(const QString& name, const std::function<void()>& fill)
{
    CoreTestApplication::ensure();
    const QString path = QDir(benchDataFolder()).filePath(name);
    PersistentRecord::uncacheAllModels();
    if (!QFile::exists(path)) {
        const QString part = path + QStringLiteral(".part");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(part + suffix);
        Schema::openDatabase(part);
        fill();
        benchCloseDatabase();
        QFile::rename(part, path);
    }
    benchOpenFile(path);
}

// As `benchOpenKept`, on a copy made once per program in a temporary folder removed at its end: for a
// benchmark that writes and yet must find the database as it was made on the next run.
inline void benchOpenKeptCopy(const QString& name, const std::function<void()>& fill)
{
    static QTemporaryDir copies;
    const QString copy = copies.filePath(name);
    if (!QFile::exists(copy)) {
        benchOpenKept(name, fill);
        benchCloseDatabase();
        QFile::copy(QDir(benchDataFolder()).filePath(name), copy);
    }
    benchOpenFile(copy, true);
}

inline const QDate benchDay(2026, 6, 15);
constexpr int benchDayDocuments = 400;

inline QString benchStamp(const QDate& day, int second)
{
    return DateTimeMethods::getDateTimeStringFromDate(QDateTime(day, QTime(8, 0)).addSecs(second % 36000));
}

inline void benchSetup()
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    QSqlQuery q(sql);
    for (const char* s : {
             "INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES "
             "('S1', 'Main', '00001', 'DEMO'), ('S2', 'Airport', '00001', 'DEMO')",
             "INSERT INTO document_setup (store, doccode_sales, doccode_return, doccode_invoice, doccode_order, "
             "allowed_doccodes, allowed_doctypes_payment) VALUES "
             "('S1', 'ALP', 'PEP', 'TPY', 'PAR', 'GRN', 'CIN,COUT'), ('S2', 'ALP', 'PEP', 'TPY', 'PAR', 'GRN', 'CIN,COUT')",
             "INSERT INTO document (code, descr, is_opposite) VALUES ('ALP', 'Receipt', 0), ('TPY', 'Invoice', 0), "
             "('PAR', 'Order', 0), ('PEP', 'Return', 0), ('GRN', 'Goods receipt', 0)",
             "INSERT INTO customer (code, fname, lname) VALUES ('00001', '', 'Retail'), ('C0001', 'Maria', 'K')",
             "INSERT INTO iuser (code, descr) VALUES ('U1', 'Cashier')",
             "INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
             "VALUES ('DEMO', 0, 'PAR', 'TPY')",
             "INSERT INTO payway_doctype (code, descr, sign) VALUES ('CIN', 'Cash in', 1), ('COUT', 'Cash out', -1)",
         })
        q.exec(QString::fromLatin1(s));
}

// Documents 0..n-1: the first 400 are the measured day's of S1/PDA1; the rest fall on the 200 days before
// it, over both stores and both devices.
inline void benchFill(int documents)
{
    benchSetup();
    auto& sql = DatabaseConnection::forCurrentThread().database();
    sql.transaction();
    QSqlQuery dt(sql), analysis(sql), ct(sql), trace(sql), relative(sql);
    dt.prepare("INSERT INTO dt (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, canceled, "
               "printed, cash_register, map_tran_pos) VALUES (?, ?, ?, 'U1', ?, ?, ?, ?, ?, 1, 0, 1, 'CR1', 1)");
    analysis.prepare("INSERT INTO dt_values_analysis (map, pda, store, totalvalue) VALUES (?, ?, ?, ?)");
    ct.prepare("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
               "payway_doctype, payway, sign, value, map_tran_pos) VALUES (?, ?, ?, ?, 'CR1', 'U1', ?, ?, ?, ?, ?, 1, ?, 1)");
    trace.prepare("INSERT INTO mydata_document_trace (map, pda, status) VALUES (?, ?, ?)");
    relative.prepare("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) VALUES (?, ?, ?, ?, 0)");
    const char* codes[] = {"ALP", "ALP", "ALP", "TPY", "PAR", "PEP", "GRN"};
    for (int i = 0; i < documents; ++i) {
        const bool measured = i < benchDayDocuments;
        const QString pda = measured || i % 2 == 0 ? QStringLiteral("PDA1") : QStringLiteral("PDA2");
        const QString store = measured || (i / 2) % 2 == 0 ? QStringLiteral("S1") : QStringLiteral("S2");
        const QDate day = measured ? benchDay : benchDay.addDays(-1 - (i % 200));
        const QString when = benchStamp(day, i * 7);
        const qint64 map = 1000000 + i;
        dt.addBindValue(map);
        dt.addBindValue(pda);
        dt.addBindValue(store);
        dt.addBindValue(QString::fromLatin1(codes[i % 7]));
        dt.addBindValue(i % 5 == 0 ? QStringLiteral("C0001") : QStringLiteral("00001"));
        dt.addBindValue(when);
        dt.addBindValue(when);
        dt.addBindValue(i + 1);
        dt.exec();
        analysis.addBindValue(map);
        analysis.addBindValue(pda);
        analysis.addBindValue(store);
        analysis.addBindValue(10.0 + i % 90);
        analysis.exec();
        for (int line = 1; line <= 1 + i % 2; ++line) {
            ct.addBindValue(map);
            ct.addBindValue(pda);
            ct.addBindValue(line);
            ct.addBindValue(store);
            ct.addBindValue(1);
            ct.addBindValue(when);
            ct.addBindValue(when);
            ct.addBindValue(QStringLiteral("SC"));
            ct.addBindValue(line == 1 ? QStringLiteral("01") : QStringLiteral("10"));
            ct.addBindValue(5.0);
            ct.exec();
        }
        trace.addBindValue(map);
        trace.addBindValue(pda);
        trace.addBindValue(i % 20 == 7 ? -1 : 1);
        trace.exec();
        if (i % 33 == 4 && i + 1 < documents) {
            relative.addBindValue(map);
            relative.addBindValue(pda);
            relative.addBindValue(map + 1);
            relative.addBindValue(pda);
            relative.exec();
        }
        // A cash movement every 50 documents and a parked sale every 100.
        if (i % 50 == 0) {
            ct.addBindValue(5000000 + i);
            ct.addBindValue(pda);
            ct.addBindValue(1);
            ct.addBindValue(store);
            ct.addBindValue(0);
            ct.addBindValue(when);
            ct.addBindValue(when);
            ct.addBindValue(i % 100 == 0 ? QStringLiteral("CIN") : QStringLiteral("COUT"));
            ct.addBindValue(QStringLiteral("01"));
            ct.addBindValue(20.0);
            ct.exec();
        }
    }
    QSqlQuery parked(sql);
    parked.prepare("INSERT INTO dt_temp (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, "
                   "canceled, printed, cash_register) VALUES (?, ?, 'S1', 'U1', 'ALP', '00001', ?, ?, 0, 0, 0, 0, 'CR1')");
    for (int i = 0; i < documents / 100; ++i) {
        const QString when = benchStamp(i < 4 ? benchDay : benchDay.addDays(-1 - i % 200), i * 11);
        parked.addBindValue(9000000 + i);
        parked.addBindValue(i % 2 == 0 || i < 4 ? QStringLiteral("PDA1") : QStringLiteral("PDA2"));
        parked.addBindValue(when);
        parked.addBindValue(when);
        parked.exec();
    }
    sql.commit();
    QSqlQuery(sql).exec(QStringLiteral("ANALYZE"));
}

// Opens (and on first use generates) the kept database of `documents` documents; `extra` adds a bench's own
// rows to a new database.
inline void benchSession()
{
    Globals& g = Globals::sharedSingletonInstance();
    g.setStoreCode(QStringLiteral("S1"));
    g.setPda(QStringLiteral("PDA1"));
    g.setIuserCode(QStringLiteral("U1"));
}

inline QString benchFileName(int documents, const QString& prefix)
{
    return QStringLiteral("%1_%2.sqlite").arg(prefix).arg(documents);
}

inline void benchOpen(int documents, const QString& prefix = QStringLiteral("history_bench"),
                      const std::function<void()>& extra = {})
{
    benchSession();
    benchOpenKept(benchFileName(documents, prefix), [&] {
        benchFill(documents);
        if (extra)
            extra();
    });
}

// As `benchOpen`, on a copy made once per program in a temporary folder removed at its end.
inline void benchOpenCopy(int documents, const QString& prefix = QStringLiteral("history_bench"),
                          const std::function<void()>& extra = {})
{
    static QTemporaryDir copies;
    const QString copy = copies.filePath(benchFileName(documents, prefix));
    if (!QFile::exists(copy)) {
        benchOpen(documents, prefix, extra);
        benchCloseDatabase();
        QFile::copy(QDir(benchDataFolder()).filePath(benchFileName(documents, prefix)), copy);
    }
    benchSession();
    benchOpenFile(copy, true);
}

} // namespace HistoryBenchData
