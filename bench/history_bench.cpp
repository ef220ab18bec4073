// The history lists' fetch of one day: the sales history (the device's finished and parked sales, rows
// built and their texts read as the list reads them) and the store history (store documents, parked ones and
// cash movements), over 10,000 and 1,000,000 finished documents of two stores and two devices. The measured
// day holds the same 400 documents in both, so the day's indexes must keep the fetch from depending on the
// table's size (ratio 1,000,000 / 10,000 <= 1.5, the two timed interleaved: support/PairedRatio.h), and each
// fetch at 1,000,000 is timed beside the reference workload (support/ReferenceWorkload.h, printed).
// The sales history's screen is timed too, from its showing until its list of the day is painted (its own load:
// the fetch, the days' grouping, the filter's lists and the cells in view), 10,000 against 1,000,000 and beside
// the reference workload: a slowdown in the screen's own work fails here, not only in the cashier's waits. The
// screen's own load alone (its fetch as it asks it) is timed beside the reference workload too, where a load
// query run twice doubles the time instead of adding a quarter to the screen's.
// The generated databases (support/HistoryBenchData.h) are kept in the working folder and reused.
#include "support/GuiTestApplication.h"
#include "support/HistoryBenchData.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"
#include "support/SampleClock.h"

#include "retail/history/RetailTransactionsObject.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/XLNNavigationController.h"

#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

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

// One fetch of the day on the open database, read as the list reads it; seconds (negative: fewer than
// `atLeast` rows, or an error).
template <class Fetch>
double historyFetchOnce(Fetch fetch, int atLeast = 1)
{
    SampleClock t;
    Error error;
    const auto rows = fetch(benchDay.startOfDay(), benchDay.endOfDay(), &error);
    for (const auto& row : rows)
        benchReadRow(row);
    const double s = t.seconds();
    return error || rows.size() < atLeast ? -1.0 : s;
}

const auto salesFetch = [](const QDateTime& from, const QDateTime& to, Error* error) {
    return RetailTransactionsObject::fetchRetailSalesHistory(from, to, nullptr, 0, error);
};
const auto storeFetch = [](const QDateTime& from, const QDateTime& to, Error* error) {
    return RetailTransactionsObject::fetchStoreTransactionsHistory(from, to, error);
};

// Each repetition's median is a path of the gate: timed less the scheduler's run delay, as the paired samples
// are, or a burst of load in one process moved it 1.7x against the same build in the next.
void BM_SalesHistoryDay(benchmark::State& state)
{
    benchOpen(int(state.range(0)));
    for (auto _ : state) {
        const double s = historyFetchOnce(salesFetch, 300);
        if (s < 0) {
            state.SkipWithError("expected the day's sales");
            break;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_SalesHistoryDay)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StoreHistoryDay(benchmark::State& state)
{
    benchOpen(int(state.range(0)));
    for (auto _ : state) {
        const double s = historyFetchOnce(storeFetch);
        if (s < 0) {
            state.SkipWithError("expected the day's store documents");
            break;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_StoreHistoryDay)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One fetch of the day on the database of `documents`, read as the list reads it.
template <class Fetch>
PairedSide historySide(int documents, Fetch fetch)
{
    return {[documents] { benchOpen(documents); }, [fetch] { return historyFetchOnce(fetch); }};
}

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

// The sales history's screen as the till's menu shows it, on the register's opening of the measured day (which
// reaches back to that day: the list is the day's), until its list is painted; then closed. Seconds (negative:
// nothing listed).
double salesHistoryScreenOnce()
{
    static QWidget* const window = [] {
        auto* w = new QWidget;
        w->resize(1280, 800);
        w->show();
        return w;
    }();
    auto opening = std::make_shared<PosTranMaster>();
    opening->setMap(1);
    opening->setStart(benchDay.startOfDay());
    SampleClock t;
    auto* history = newFromXib<SalesHistoryViewController>();
    history->setPosTranMaster(opening);
    auto* navigation = new XLNNavigationController(history, window);
    navigation->resize(window->size());
    navigation->show();
    GuiTestApplication::processEvents();
    const double s = t.seconds();
    // Counted after the clock stopped: asked earlier, the rows would be fetched by the question, not the screen.
    int rows = 0;
    for (const auto& day : history->transactionsHistoryMutableDictionary())
        rows += int(day.size());
    delete navigation;
    GuiTestApplication::processEvents();
    return rows >= benchDayDocuments / 2 ? s : -1.0;
}

// The sales history screen's own load of the day (its fetch as the screen asks it, the rows read as the list
// reads them), on a screen shown once and kept: what the screen's grouping and painting would dilute, a load
// query run twice, doubles here. Seconds (negative: nothing listed).
double salesHistoryScreenLoadOnce()
{
    static SalesHistoryViewController* const history = [] {
        auto* window = new QWidget;
        window->resize(1280, 800);
        window->show();
        auto opening = std::make_shared<PosTranMaster>();
        opening->setMap(1);
        opening->setStart(benchDay.startOfDay());
        auto* screen = newFromXib<SalesHistoryViewController>();
        screen->setPosTranMaster(opening);
        auto* navigation = new XLNNavigationController(screen, window);
        navigation->resize(window->size());
        navigation->show();
        GuiTestApplication::processEvents();
        return screen;
    }();
    SampleClock t;
    Error unread;
    const QList<RetailTransactionsObject> rows = history->fetchTransactionsHistoryArray(&unread);
    for (const auto& row : rows)
        benchReadRow(row);
    const double s = t.seconds();
    return !unread && rows.size() >= benchDayDocuments / 2 ? s : -1.0;
}

void BM_SalesHistoryScreenLoadAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, ReferenceWorkload::side(),
                   namedPath("history-sales-screen-load", {[] { benchOpen(1000000); }, [] { return salesHistoryScreenLoadOnce(); }}));
}
BENCHMARK(BM_SalesHistoryScreenLoadAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

PairedSide historyScreenSide(int documents)
{
    return {[documents] { benchOpen(documents); }, [] { return salesHistoryScreenOnce(); }};
}

// 10,000 (A) against 1,000,000 (B), interleaved.
void BM_SalesHistoryScreenPaired(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, historyScreenSide(10000), historyScreenSide(1000000));
}
BENCHMARK(BM_SalesHistoryScreenPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SalesHistoryScreenAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(), namedPath("history-sales-screen", historyScreenSide(1000000)));
}
BENCHMARK(BM_SalesHistoryScreenAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The screen's benchmarks need widgets: the application made before any benchmark makes a plain one.
    GuiTestApplication::ensure();
    const bool filtered = benchFiltered(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({pairedRatioAtMost("BM_SalesHistoryDayPaired/iterations:1", 1.5),
                            pairedRatioAtMost("BM_StoreHistoryDayPaired/iterations:1", 1.5),
                            pairedRatioAtMost("BM_SalesHistoryScreenPaired/iterations:1", 1.5),
                            // In reference workloads, printed (the gate judges the fetch's and the screen's own time).
                            pairedRatioReported("BM_SalesHistoryDayAgainstReference/iterations:1"),
                            pairedRatioReported("BM_StoreHistoryDayAgainstReference/iterations:1"),
                            pairedRatioReported("BM_SalesHistoryScreenAgainstReference/iterations:1"),
                            pairedRatioReported("BM_SalesHistoryScreenLoadAgainstReference/iterations:1")},
                           filtered);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
