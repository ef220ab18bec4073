// The resend's read of unsent e-invoicing traces, with 10,000 and 1,000,000 traces of which 20 are unsent:
// the partial index on the unsent condition keeps the read from depending on the table's size
// (ratio 1,000,000 / 10,000 <= 1.5, the two read interleaved: support/PairedRatio.h).
#include "support/CoreTestApplication.h"
#include "support/HistoryBenchData.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

// Spreads the unsent traces evenly through the table instead of grouping them. An unsent row has
// status -1, a null mark and its JSON in send_data; a sent one has status 1, a mark and null
// send_data. `unsent` must be above zero and no greater than `traces`, or a division by zero
// follows.
void fill(int traces, int unsent)
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    // One transaction around the whole fill, or SQLite would commit each insert by itself.
    sql.transaction();
    QSqlQuery q(sql);
    q.prepare("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, mark, send_data, canceled, "
              "curdate) VALUES (?, 'PDA1', 'MD01', ?, ?, ?, 0, ?)");
    const int every = traces / unsent;
    for (int i = 0; i < traces; ++i) {
        // Marks the middle row of each stretch: 10,000 traces and 20 unsent give stretches of 500,
        // so rows 250, 750 and so on to 9,750 fail, 20 in all.
        const bool failed = i % every == every / 2;
        q.bindValue(0, qint64(240000000000000LL) + i);
        q.bindValue(1, failed ? -1 : 1);
        q.bindValue(2, failed ? QVariant() : QVariant(QString::number(400000000000000LL + i)));
        q.bindValue(3, failed ? QVariant(QStringLiteral("{\"series\":\"A\",\"number\":\"%1\"}").arg(i)) : QVariant());
        // Row 3725 gets 10:02:05.000; the times start over every 3,600 rows.
        q.bindValue(4, QStringLiteral("2024-03-15 10:%1:%2.000").arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0')));
        q.exec();
    }
    sql.commit();
}

void BM_FetchUnsentTraces(benchmark::State& state)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    fill(int(state.range(0)), 20);
    for (auto _ : state) {
        const auto traces = MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value();
        // Guards the measurement: a read that finds too few or too many rows would time different
        // work.
        if (traces.size() != 20)
            state.SkipWithError("expected 20 unsent traces");
        benchmark::DoNotOptimize(traces);
    }
}
BENCHMARK(BM_FetchUnsentTraces)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// `traces` traces kept as a database of their own; a sample is ten reads.
PairedSide tracesSide(int traces)
{
    return {[traces] {
                HistoryBenchData::benchSession();
                // The name carries the count, so the two sizes never share a database.
                HistoryBenchData::benchOpenKept(QStringLiteral("einvoicing_bench_%1.sqlite").arg(traces),
                                                [traces] { fill(traces, 20); });
            },
            [] {
                QElapsedTimer t;
                t.start();
                for (int n = 0; n < 10; ++n) {
                    if (MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value().size() != 20)
                        return -1.0;
                }
                return double(t.nsecsElapsed()) / 1e9;
            }};
}

// 10,000 (A) against 1,000,000 (B), interleaved.
void BM_FetchUnsentTracesPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, tracesSide(10000), tracesSide(1000000));
}
// The fixed iteration count becomes part of the benchmark's reported name, which the goal below
// has to spell exactly.
BENCHMARK(BM_FetchUnsentTracesPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_FetchUnsentTracesPaired/iterations:1", 1.5))
