// A transformation's two costs. The candidates: the source documents of a rule in a 30-day window, over
// 10,000 and 1,000,000 finished documents (the history benches' data, support/HistoryBenchData.h); the
// window holds the same 200 orders in both, so the index dt (store, doccode, insdate) must keep the fetch from
// depending on the table's size (ratio 1,000,000 / 10,000 <= 1.5). The batch: 50 orders turned into invoices
// on the batch's worker, per document, against finalising one sale alone in the same run (<= 1.5 x). Both
// ratios are measured interleaved (support/PairedRatio.h).
#include "support/HistoryBenchData.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"

#include "app/GlobalsDelegateObject.h"
#include "records/Dt.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/transform/DocumentTransformBatch.h"
#include "retail/transform/ui/DocumentTransformSelectionViewController.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace HistoryBenchData;

const QDate windowEnd = benchDay.addDays(40);
constexpr int windowOrders = 200;

// 200 orders of S1 with a line each, on the 30 days ending `windowEnd` (after every generated document),
// and what an invoice of the register CR1 needs.
void transformExtra()
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    sql.transaction();
    QSqlQuery q(sql);
    for (const char* s : {
             "INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)",
             "INSERT INTO item (code, descr, barcode, vat_category, price) VALUES ('X', 'Olive oil', '1001', 1, 6.20)",
             "INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)",
             "INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'TPY', 0), "
             "('S1', 'CR1', 'ALP', 0)",
         })
        q.exec(QString::fromLatin1(s));
    QSqlQuery dt(sql), pt(sql);
    dt.prepare("INSERT INTO dt (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, canceled, "
               "printed, cash_register) VALUES (?, 'PDA1', 'S1', 'U1', 'PAR', 'C0001', ?, ?, ?, 1, 0, 1, 'CR1')");
    pt.prepare("INSERT INTO pt (map, pda, line, store, item, qty, price, vat, vat_category, linevalue, netvalue, "
               "vat_value) VALUES (?, 'PDA1', 1, 'S1', 'X', 2, 6.20, 24, 1, 12.40, 10.00, 2.40)");
    for (int i = 0; i < windowOrders; ++i) {
        const QString when = benchStamp(windowEnd.addDays(-(i % 30)), i * 13);
        dt.addBindValue(8000000 + i);
        dt.addBindValue(when);
        dt.addBindValue(when);
        dt.addBindValue(50000 + i);
        dt.exec();
        pt.addBindValue(8000000 + i);
        pt.exec();
    }
    sql.commit();
    QSqlQuery(sql).exec(QStringLiteral("ANALYZE"));
}

// The benchmarks that write (sales, transformations) work on a copy: the orders of the kept database stay
// untransformed for the next run's candidates.
void transformOpen(int documents, bool writes = false)
{
    if (writes)
        benchOpenCopy(documents, QStringLiteral("transform_bench"), transformExtra);
    else
        benchOpen(documents, QStringLiteral("transform_bench"), transformExtra);
    static GlobalsRetail* globals = [] {
        auto* g = new GlobalsRetail();
        GlobalsDelegateObject::installGlobalsDelegate(g);
        return g;
    }();
    benchmark::DoNotOptimize(globals);
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
}

void BM_TransformCandidates(benchmark::State& state)
{
    transformOpen(int(state.range(0)));
    const QDateTime to(windowEnd, QTime(0, 0));
    const QDateTime from = to.addSecs(-2592000);
    for (auto _ : state) {
        Error error;
        const auto rows = DocumentTransformSelectionViewController::fetchCandidates(QStringLiteral("PAR"), from, to, &error);
        if (error || rows.size() != windowOrders)
            state.SkipWithError("expected the window's orders");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_TransformCandidates)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

PairedSide candidatesSide(int documents)
{
    return {[documents] { transformOpen(documents); },
            [] {
                const QDateTime to(windowEnd, QTime(0, 0));
                const auto start = std::chrono::steady_clock::now();
                Error error;
                const auto rows = DocumentTransformSelectionViewController::fetchCandidates(
                    QStringLiteral("PAR"), to.addSecs(-2592000), to, &error);
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                return error || rows.size() != windowOrders ? -1.0 : s;
            }};
}

// 10,000 (A) against 1,000,000 (B), interleaved.
void BM_TransformCandidatesPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, candidatesSide(10000), candidatesSide(1000000));
}
BENCHMARK(BM_TransformCandidatesPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// One sale of one line created and finalised on this thread: the reference. Seconds; negative on failure.
double finalizeOneSale()
{
    const auto start = std::chrono::steady_clock::now();
    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    Error error;
    if (!sale->createTransactionWithDocCodeForCustomerCode(QStringLiteral("ALP"), QStringLiteral("C0001"), &error)
        || !sale->addItemWithCode(QStringLiteral("X"), 2, &error) || !sale->finalizeTransactionWithError(&error))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FinalizeOneSale(benchmark::State& state)
{
    transformOpen(10000, true);
    for (auto _ : state) {
        if (finalizeOneSale() < 0)
            state.SkipWithError("the sale could not be finalised");
    }
}
BENCHMARK(BM_FinalizeOneSale)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int batchOrders = 50;

QList<std::shared_ptr<Dt>> batchSources()
{
    QList<std::shared_ptr<Dt>> sources;
    for (int i = 0; i < batchOrders; ++i)
        sources.append(Dt::loadWithMapAndPda(8000000 + i, QStringLiteral("PDA1")));
    return sources;
}

// The orders through the batch (worker thread, queued reports); seconds per document, negative when the
// batch did not finish or a document was not transformed.
double transformBatchPerDocument(const QList<std::shared_ptr<Dt>>& sources)
{
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels(sources, QStringLiteral("TPY"));
    QEventLoop loop;
    QObject::connect(&batch, &DocumentTransformBatch::transformationsFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    batch.completeTransformations();
    loop.exec();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!batch.shouldRefreshStoreTransactions() || batch.isRunning())
        return -1;
    for (const auto& source : sources) {
        const auto result = batch.resultForDt(source);
        if (!result || result->error)
            return -1;
    }
    return took.count() / double(sources.size());
}

void BM_TransformBatchPerDocument(benchmark::State& state)
{
    transformOpen(10000, true);
    const auto sources = batchSources();
    for (auto _ : state) {
        const double perDocument = transformBatchPerDocument(sources);
        if (perDocument < 0) {
            state.SkipWithError("the batch did not transform");
            break;
        }
        state.SetIterationTime(perDocument);
    }
}

// One sale finalised (A) against the batch per document (B), interleaved on one database.
void BM_TransformBatchAgainstOneSalePaired(benchmark::State& state)
{
    transformOpen(10000, true);
    const auto sources = batchSources();
    // A sample of the reference is ten sales (per sale). The disk's waits still spread the pairs (0.9 to 1.8 on
    // a quiet machine), so there are sixteen of them.
    runPairedRatio(state, 16, 5, {{}, perRunOf(10, finalizeOneSale)},
                   {{}, [&sources] { return transformBatchPerDocument(sources); }});
}
BENCHMARK(BM_TransformBatchPerDocument)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TransformBatchAgainstOneSalePaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_TransformCandidatesPaired/iterations:1", 1.5),
                                 pairedRatioAtMost("BM_TransformBatchAgainstOneSalePaired/iterations:1", 1.5))
