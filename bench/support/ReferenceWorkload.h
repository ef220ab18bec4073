#pragma once

// The machine's own speed, timed in the same run as the screens: a fixed piece of the work a screen does
// (SQLite statements over an index and a grouping, a small transaction, Greek texts folded as the searches
// fold them), on a database of its own in memory, all of it in Qt's and SQLite's own libraries so that the
// flags a benchmark is compiled with do not move it. A screen's goal is a multiple of it, measured as a paired
// ratio (support/PairedRatio.h: the reference is side A, the screen side B, interleaved in one run): a
// machine twice as slow, or as busy, slows both alike, and a screen twice as slow as today fails its goal.
//
// TAMEIO_BENCH_TWICE=<path>: the timed path of that name does its work twice in each sample, the 2x slowdown
// its goal must catch (docs/DEVELOPING.md lists the names).

#include "support/PairedRatio.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace ReferenceWorkload {

constexpr int Rows = 20000;
inline const QString ConnectionName = QStringLiteral("tameio_bench_reference");

inline const QStringList& words()
{
    static const QStringList w = {QStringLiteral("Κόκκινο"), QStringLiteral("ΜΠΛΕ"), QStringLiteral("βαμβακερό"),
                                  QStringLiteral("Λινό"), QStringLiteral("χειμερινό"), QStringLiteral("Δερμάτινο"),
                                  QStringLiteral("classic"), QStringLiteral("Premium")};
    return w;
}

// The database, made once per process.
inline QSqlDatabase database()
{
    if (QSqlDatabase::contains(ConnectionName))
        return QSqlDatabase::database(ConnectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE ref (code TEXT PRIMARY KEY, word TEXT NOT NULL, amount REAL NOT NULL)"));
    q.exec(QStringLiteral("CREATE INDEX ref_word ON ref (word, code)"));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO ref (code, word, amount) VALUES (?, ?, ?)"));
    for (int n = 0; n < Rows; ++n) {
        q.bindValue(0, QStringLiteral("R%1").arg(n, 6, 10, QLatin1Char('0')));
        q.bindValue(1, QStringLiteral("%1 %2").arg(words().at(n % words().size())).arg(n % 613));
        q.bindValue(2, 0.5 + n % 97);
        q.exec();
    }
    db.commit();
    return db;
}

// One run of the fixed work; seconds.
inline double once()
{
    QSqlDatabase db = database();
    QElapsedTimer t;
    t.start();
    double sum = 0;
    QSqlQuery range(db);
    range.setForwardOnly(true);
    range.prepare(QStringLiteral("SELECT code, amount FROM ref WHERE word >= ? AND word < ? ORDER BY word, code LIMIT 25"));
    for (int n = 0; n < 300; ++n) {
        const QString from = QStringLiteral("%1 %2").arg(words().at(n % words().size())).arg(n % 613);
        range.bindValue(0, from);
        range.bindValue(1, from + QChar(0xFFFF));
        range.exec();
        while (range.next())
            sum += range.value(1).toDouble();
    }
    QSqlQuery group(db);
    group.setForwardOnly(true);
    group.exec(QStringLiteral("SELECT substr(word, 1, 3) AS w, sum(amount), count(*) FROM ref GROUP BY w ORDER BY 2 DESC"));
    while (group.next())
        sum += group.value(1).toDouble();
    db.transaction();
    QSqlQuery write(db);
    write.prepare(QStringLiteral("INSERT INTO ref (code, word, amount) VALUES (?, ?, 1)"));
    for (int n = 0; n < 300; ++n) {
        write.bindValue(0, QStringLiteral("T%1").arg(n, 4, 10, QLatin1Char('0')));
        write.bindValue(1, words().at(n % words().size()));
        write.exec();
    }
    write.exec(QStringLiteral("DELETE FROM ref WHERE code >= 'T'"));
    db.commit();
    for (int n = 0; n < 1500; ++n) {
        const QString text = words().at(n % words().size()) + QStringLiteral(" Έτος ") + QString::number(n);
        sum += text.normalized(QString::NormalizationForm_D).toLower().size();
    }
    benchmark::DoNotOptimize(sum);
    return double(t.nsecsElapsed()) / 1e9;
}

// The reference as side A of a paired ratio.
inline PairedSide side()
{
    return {{}, [] { return once(); }};
}

} // namespace ReferenceWorkload

// Whether TAMEIO_BENCH_TWICE names `path`.
inline bool benchTwice(const char* path)
{
    static const QByteArray named = qgetenv("TAMEIO_BENCH_TWICE");
    return !named.isEmpty() && named == path;
}

// One sample of the timed path `path` (seconds, negative on failure), taken twice and added when
// TAMEIO_BENCH_TWICE names it.
inline double timedPath(const char* path, const std::function<double()>& sample)
{
    const double first = sample();
    if (first < 0 || !benchTwice(path))
        return first;
    const double second = sample();
    return second < 0 ? -1.0 : first + second;
}

// A screen's side of a paired ratio against the reference, with its timed path named for the switch. A path
// of well under a millisecond is sampled `runs` times a sample (seconds per run), so that a sample is long
// enough for the machine's hiccups not to make it.
inline PairedSide namedPath(const char* path, PairedSide side, int runs = 1)
{
    std::function<double()> once = [path, sample = std::move(side.sample)] { return timedPath(path, sample); };
    return {std::move(side.enter), runs > 1 ? perRunOf(runs, std::move(once)) : std::move(once)};
}
