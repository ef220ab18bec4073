// The history lists' fetch of one day: the sales history (the device's finished and parked sales, rows
// built and their texts read as the list reads them) and the store history (store documents, parked ones and
// cash movements), over 10,000 and 1,000,000 finished documents of two stores and two devices. The measured
// day holds the same 400 documents in both, so the day's indexes must keep the fetch from depending on the
// table's size (ratio 1,000,000 / 10,000 <= 1.5; median under 20 ms at 1,000,000).
// The generated databases (support/HistoryBenchData.h) are kept in the working folder and reused.
#include "support/HistoryBenchData.h"
#include "support/RatioReporter.h"

#include "retail/history/RetailTransactionsObject.h"

#include <benchmark/benchmark.h>

namespace {

using namespace HistoryBenchData;

// What the list reads of each row to show it.
void benchReadRow(const RetailTransactionsObject& row)
{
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

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(
    ratioAtMost("BM_SalesHistoryDay/1000000/repeats:5_median", "BM_SalesHistoryDay/10000/repeats:5_median", 1.5),
    ratioAtMost("BM_StoreHistoryDay/1000000/repeats:5_median", "BM_StoreHistoryDay/10000/repeats:5_median", 1.5),
    msAtMost("BM_SalesHistoryDay/1000000/repeats:5_median", 20), msAtMost("BM_StoreHistoryDay/1000000/repeats:5_median", 20))
