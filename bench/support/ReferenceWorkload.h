#pragma once

// The machine's own speed, timed in the same run as the screens: a fixed piece of the work a screen does
// (SQLite statements over an index and a grouping, a small transaction, Greek texts folded as the searches
// fold them), on a database of its own in memory, all of it in Qt's and SQLite's own libraries so that the
// flags a benchmark is compiled with do not move it. A screen's ratio to it (a paired ratio,
// support/PairedRatio.h: the reference is side A, the screen side B, interleaved in one run) is printed beside
// the run; the screen's own time, side B, is what the benchmark gate compares with the last landed build's.

#include "support/PairedRatio.h"
#include "support/SampleClock.h"
#include "support/TimedPath.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>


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
    SampleClock t;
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
    return t.seconds();
}

// The reference as side A of a paired ratio.
inline PairedSide side()
{
    return {{}, [] { return once(); }};
}

} // namespace ReferenceWorkload
