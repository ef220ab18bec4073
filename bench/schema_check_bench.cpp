// What every start costs on a database already at this version: the check against the expected schema
// (SQLite's own description of each table, index and trigger, compared), against running every declaring
// file's CREATE ... IF NOT EXISTS in one transaction, which finds nothing to do either.
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "db/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

void BM_StartCheckOfAnUpToDateDatabase(benchmark::State& state)
{
    TempDatabase db;
    DatabaseConnection& connection = DatabaseConnection::forCurrentThread();
    Schema::expectedShape(); // worked out once per process, as at a start
    for (auto _ : state) {
        SchemaUpgrade report;
        if (!Schema::apply(connection, nullptr, &report) || report.upgraded)
            state.SkipWithError("the database was not up to date");
    }
}

void BM_RunEveryDeclaringFile(benchmark::State& state)
{
    TempDatabase db;
    DatabaseConnection& connection = DatabaseConnection::forCurrentThread();
    QStringList statements;
    for (const QString& lib : Schema::libraries()) {
        const QString folder = Schema::resourceRoot() + QLatin1Char('/') + lib;
        for (const QString& f : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile file(folder + QLatin1Char('/') + f);
            if (file.open(QIODevice::ReadOnly))
                statements += Schema::statements(QString::fromUtf8(file.readAll()));
        }
    }
    for (auto _ : state) {
        connection.inTransaction([&](Error* e) {
            for (const QString& s : statements) {
                if (connection.execute(s, {}, e) < 0)
                    return false;
            }
            return true;
        });
    }
}

// The check (B) against the reference workload (A), interleaved.
void BM_StartCheckAgainstReference(benchmark::State& state)
{
    TempDatabase db;
    DatabaseConnection& connection = DatabaseConnection::forCurrentThread();
    Schema::expectedShape();
    runPairedRatio(state, 12, 3, ReferenceWorkload::side(), namedPath("schema-check", {{}, [&connection] {
                                                                          QElapsedTimer t;
                                                                          t.start();
                                                                          SchemaUpgrade report;
                                                                          const bool ok = Schema::apply(connection, nullptr, &report);
                                                                          return ok && !report.upgraded ? double(t.nsecsElapsed()) / 1e9 : -1.0;
                                                                      }}));
}

BENCHMARK(BM_StartCheckOfAnUpToDateDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartCheckAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunEveryDeclaringFile)->Unit(benchmark::kMillisecond);

} // namespace

// The check is part of every start: timed beside the reference workload (support/ReferenceWorkload.h,
// printed); the gate compares its time with the last landed build's.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioReported("BM_StartCheckAgainstReference/iterations:1"),
                                 ratioReported("BM_StartCheckOfAnUpToDateDatabase", "BM_RunEveryDeclaringFile"))
