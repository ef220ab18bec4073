// The history lists' fetch of one day: the sales history (the device's finished and parked sales, rows
// built and their texts read as the list reads them) and the store history (store documents, parked ones and
// cash movements), over 10,000 and 1,000,000 finished documents of two stores and two devices. The measured
// day holds the same 400 documents in both, so the day's indexes must keep the fetch from depending on the
// table's size (ratio 1,000,000 / 10,000 <= 1.5, the two timed interleaved: support/PairedRatio.h), and each
// fetch at 1,000,000 is timed beside the reference workload (support/ReferenceWorkload.h, printed).
// The generated databases (support/HistoryBenchData.h) are kept in the working folder and reused.
#include "support/HistoryBenchData.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"

#include "retail/history/RetailTransactionsObject.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace HistoryBenchData;

// TAMEIO_BENCH_PER_ROW_QUERY: a regression to check the goals against, a query per row that reads a table
// growing with the documents (the parked sales, scanned for the row's customer).
const bool perRowQuery = qEnvironmentVariableIntValue("TAMEIO_BENCH_PER_ROW_QUERY") == 1;

// What the list reads of each row to show it.
void benchReadRow(const RetailTransactionsObject& row)
{
    if (perRowQuery)
        benchmark::DoNotOptimize(DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT COUNT(*) FROM dt_temp WHERE customer = ?"), {row.customer}));
    benchmark::DoNotOptimize(row.customer_descr());
    benchmark::DoNotOptimize(row.transactionDescr());
    benchmark::DoNotOptimize(row.doc_status_descr());
    benchmark::DoNotOptimize(row.mydata_status_descr());
    benchmark::DoNotOptimize(row.getRetailTranTypeColorName());
}

void BM_SalesHistoryDay(benchmark::State& state)
{
    benchOpen(int(state.range(0)));
    const QDateTime from = benchDay.startOfDay();
    const QDateTime to = benchDay.endOfDay();
    for (auto _ : state) {
        Error error;
        const auto rows = RetailTransactionsObject::fetchRetailSalesHistory(from, to, nullptr, 0, &error);
        if (error || rows.size() < 300)
            state.SkipWithError("expected the day's sales");
        for (const auto& row : rows)
            benchReadRow(row);
    }
}
BENCHMARK(BM_SalesHistoryDay)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StoreHistoryDay(benchmark::State& state)
{
    benchOpen(int(state.range(0)));
    const QDateTime from = benchDay.startOfDay();
    const QDateTime to = benchDay.endOfDay();
    for (auto _ : state) {
        Error error;
        const auto rows = RetailTransactionsObject::fetchStoreTransactionsHistory(from, to, &error);
        if (error || rows.isEmpty())
            state.SkipWithError("expected the day's store documents");
        for (const auto& row : rows)
            benchReadRow(row);
    }
}
BENCHMARK(BM_StoreHistoryDay)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One fetch of the day on the database of `documents`, read as the list reads it; seconds (negative: wrong).
template <class Fetch>
PairedSide historySide(int documents, Fetch fetch)
{
    return {[documents] { benchOpen(documents); },
            [fetch] {
                QElapsedTimer t;
                t.start();
                Error error;
                const auto rows = fetch(benchDay.startOfDay(), benchDay.endOfDay(), &error);
                for (const auto& row : rows)
                    benchReadRow(row);
                const double s = double(t.nsecsElapsed()) / 1e9;
                return error || rows.isEmpty() ? -1.0 : s;
            }};
}

const auto salesFetch = [](const QDateTime& from, const QDateTime& to, Error* error) {
    return RetailTransactionsObject::fetchRetailSalesHistory(from, to, nullptr, 0, error);
};
const auto storeFetch = [](const QDateTime& from, const QDateTime& to, Error* error) {
    return RetailTransactionsObject::fetchStoreTransactionsHistory(from, to, error);
};

// 10,000 (A) against 1,000,000 (B), interleaved.
void BM_SalesHistoryDayPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, historySide(10000, salesFetch), historySide(1000000, salesFetch));
}
BENCHMARK(BM_SalesHistoryDayPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StoreHistoryDayPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, historySide(10000, storeFetch), historySide(1000000, storeFetch));
}
BENCHMARK(BM_StoreHistoryDayPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// The day's fetch at 1,000,000 (B) against the reference workload (A), interleaved.
void BM_SalesHistoryDayAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, ReferenceWorkload::side(), namedPath("history-sales-day", historySide(1000000, salesFetch)));
}
BENCHMARK(BM_SalesHistoryDayAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StoreHistoryDayAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, ReferenceWorkload::side(), namedPath("history-store-day", historySide(1000000, storeFetch), 5));
}
BENCHMARK(BM_StoreHistoryDayAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(
    pairedRatioAtMost("BM_SalesHistoryDayPaired/iterations:1", 1.5),
    pairedRatioAtMost("BM_StoreHistoryDayPaired/iterations:1", 1.5),
    // In reference workloads, printed (the gate judges the fetch's own time).
    pairedRatioReported("BM_SalesHistoryDayAgainstReference/iterations:1"),
    pairedRatioReported("BM_StoreHistoryDayAgainstReference/iterations:1"))
