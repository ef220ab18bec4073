// The document object on a real database file:
// - adding an item by barcode to an open document, with catalogues of 2,000 and 200,000 items (median and
//   95th percentile per add; the add must not depend on the catalogue's size: the two timed interleaved,
//   support/PairedRatio.h);
// - finishing a 10-line sale, against plain prepared inserts of the same rows in one transaction;
// - finishing a 10-line sale on 10,000 and on 1,000,000 finished documents (<= 1.5, the two interleaved).
#include "support/HistoryBenchData.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SampleClock.h"
#include "support/TimedPath.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Pt.h"
#include "transaction/TransactionsObject.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QString barcodeOf(int i)
{
    return QStringLiteral("52%1").arg(i, 10, 10, QLatin1Char('0'));
}

// The store, customer, VAT rates, receipt document and `itemCount` items of the current database.
void fillSaleCatalogue(int itemCount)
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    QSqlQuery setup(sql);
    for (const char* statement : {
             "INSERT INTO store (code, descr, def_customer) VALUES ('S1', 'Store', '00001')",
             "INSERT INTO customer (code, fname) VALUES ('00001', 'Retail')",
             "INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24), (2, '13%', 13)",
             "INSERT INTO document (code, descr, type, exp_val, imp_val, payway_doctype) "
             "VALUES ('RCP', 'Receipt', 3, 1, 0, 'PS')",
         })
        setup.exec(QString::fromLatin1(statement));
    sql.transaction();
    QSqlQuery q(sql);
    q.prepare("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < itemCount; ++i) {
        q.bindValue(0, QStringLiteral("I%1").arg(i));
        q.bindValue(1, QStringLiteral("Item %1").arg(i));
        q.bindValue(2, barcodeOf(i));
        q.bindValue(3, i % 2 ? 1 : 2);
        q.bindValue(4, 0.5 + (i % 997) / 10.0);
        q.exec();
    }
    sql.commit();
}

std::unique_ptr<TransactionsObject> newReceipt()
{
    auto tran = std::make_unique<TransactionsObject>();
    tran->createTransactionWithDocCode(QStringLiteral("RCP"));
    return tran;
}

// Adds a random item of a catalogue of `items` by its barcode; answers the seconds, negative when it failed.
double addAnyByBarcode(TransactionsObject& tran, int items)
{
    const QString barcode = barcodeOf(int(QRandomGenerator::global()->bounded(items)));
    const SampleClock timer;
    const bool added = bool(tran.addItemWithBarcode(barcode));
    const double seconds = timer.seconds();
    return added ? seconds : -1.0;
}

struct Fixture {
    TempDatabase db;
    int items = 0;

    explicit Fixture(int itemCount)
        : items(itemCount)
    {
        fillSaleCatalogue(itemCount);
    }

    std::unique_ptr<TransactionsObject> newSale() { return newReceipt(); }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_AddItemByBarcode(benchmark::State& state)
{
    Fixture f(int(state.range(0)));
    auto tran = f.newSale();
    std::vector<double> times;
    int lines = 0;
    for (auto _ : state) {
        // A sale of up to 30 lines, then the next one: the add is timed on documents of normal size.
        if (lines >= 30) {
            tran = f.newSale();
            lines = 0;
        }
        const double seconds = timedPath("add-by-barcode", [&] {
            ++lines;
            return addAnyByBarcode(*tran, f.items);
        });
        if (seconds < 0) {
            state.SkipWithError("add failed");
            break;
        }
        times.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    state.counters["median_us"] = percentile(times, 0.5);
    state.counters["p95_us"] = percentile(times, 0.95);
}

// The ten lines of the sale: two rates, quantities 1 to 3.
std::unique_ptr<TransactionsObject> tenLineSale(Fixture& f)
{
    auto tran = f.newSale();
    for (int i = 0; i < 10; ++i)
        tran->addItemWithBarcode(barcodeOf(i * 7), 1 + i % 3);
    return tran;
}

// Each round finishes one 10-line sale through the document object and writes the same rows of another
// one with prepared inserts in one transaction, so both meet the same load; the medians are compared.
void BM_FinalizeSaleAgainstPlainInserts(benchmark::State& state)
{
    Fixture f(2000);
    auto& db = DatabaseConnection::forCurrentThread();
    auto& sql = db.database();
    // The columns a sale's records hold, as the object mapper writes them (a column left out takes its
    // default).
    using Insert = std::pair<std::shared_ptr<QSqlQuery>, QStringList>;
    auto insertFor = [&](const PersistentRecord& sample) {
        QStringList cols;
        for (const QString& c : db.columnsOfTable(sample.recordClass().table)) {
            if (sample.recordDictionary().contains(c))
                cols << c;
        }
        auto q = std::make_shared<QSqlQuery>(sql);
        q->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(sample.recordClass().table, cols.join(','), QStringList(cols.size(), "?").join(',')));
        return Insert(q, cols);
    };
    Insert header, line, values, vat;
    {
        auto sample = tenLineSale(f);
        auto dt = Dt::create();
        dt->copyAllFromModel(*sample->dt());
        header = insertFor(*dt);
        line = insertFor(*sample->ptModelsArray().first()->copyAs(Pt::staticRecordClass()));
        values = insertFor(*sample->valueAnalysis());
        vat = insertFor(*sample->vatAnalysisArray().first());
        sample->deleteTransactionWithError(nullptr);
    }
    auto run = [](Insert& ins, const PersistentRecord& r) {
        int i = 0;
        for (const QString& c : ins.second) {
            const QVariant v = r.columnValue(c);
            ins.first->bindValue(i++, v.typeId() == QMetaType::QDateTime
                                          ? QVariant(v.toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"))
                                          : v);
        }
        const bool ok = ins.first->exec();
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(ins.first->lastError().text()));
        return ok;
    };
    std::vector<double> finalize, plain;
    for (auto _ : state) {
        const double finalizeSeconds = timedPath("finish", [&f] {
            auto tran = tenLineSale(f);
            const SampleClock timer;
            const bool ok = tran->finalizeTransaction();
            return ok ? timer.seconds() : -1.0;
        });
        if (finalizeSeconds < 0) {
            state.SkipWithError("finalisation failed");
            break;
        }

        auto other = tenLineSale(f);
        auto dt = Dt::create();
        dt->copyAllFromModel(*other->dt());
        dt->setStatus(1);
        const SampleClock timer;
        sql.transaction();
        bool written = run(header, *dt);
        for (const auto& l : other->ptModelsArray())
            written = run(line, *l) && written;
        written = run(values, *other->valueAnalysis()) && written;
        for (const auto& v : other->vatAnalysisArray())
            written = run(vat, *v) && written;
        sql.commit();
        const double plainSeconds = timer.seconds();
        if (!written) {
            state.SkipWithError("plain insert failed");
            break;
        }
        other->deleteTransactionWithError(nullptr);

        finalize.push_back(finalizeSeconds * 1e6);
        plain.push_back(plainSeconds * 1e6);
        state.SetIterationTime(finalizeSeconds);
    }
    const double f50 = percentile(finalize, 0.5);
    const double p50 = percentile(plain, 0.5);
    state.counters["finalize_median_us"] = f50;
    state.counters["plain_median_us"] = p50;
    state.counters["ratio"] = p50 > 0 ? f50 / p50 : 0;
}

// A sale of 30 lines added by barcode on a copy of a kept database of `items` items; a sample is the 30 adds.
PairedSide barcodeSide(int items)
{
    return {[items] {
                HistoryBenchData::benchSession();
                HistoryBenchData::benchOpenKeptCopy(QStringLiteral("barcode_bench_%1.sqlite").arg(items),
                                                    [items] { fillSaleCatalogue(items); });
            },
            [items] {
                auto tran = newReceipt();
                double seconds = 0;
                for (int line = 0; line < 30; ++line) {
                    const double one = timedPath("add-by-barcode", [&] { return addAnyByBarcode(*tran, items); });
                    if (one < 0)
                        return -1.0;
                    seconds += one;
                }
                tran->deleteTransactionWithError(nullptr);
                return seconds;
            }};
}

void BM_AddItemByBarcodePaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, barcodeSide(2000), barcodeSide(200000));
}
BENCHMARK(BM_AddItemByBarcodePaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 10-line sale finished through the document object on a copy of the history benchmarks' kept database of
// `documents` finished documents (support/HistoryBenchData.h), the sale's catalogue added to the copy: a
// sale's finish must not read what grows with the shop's history. A sample is one finish.
PairedSide finishSide(int documents)
{
    return {[documents] {
                static QSet<int> catalogued;
                HistoryBenchData::benchOpenCopy(documents);
                if (!catalogued.contains(documents)) {
                    fillSaleCatalogue(2000);
                    catalogued.insert(documents);
                }
            },
            [] {
                return timedPath("finish", [] {
                    auto tran = newReceipt();
                    for (int i = 0; i < 10; ++i)
                        tran->addItemWithBarcode(barcodeOf(i * 7), 1 + i % 3);
                    const SampleClock timer;
                    const bool ok = tran->finalizeTransaction();
                    return ok ? timer.seconds() : -1.0;
                });
            }};
}

// 10,000 documents (A) against 1,000,000 (B), interleaved.
void BM_FinishOnAMillionDocumentsPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, finishSide(10000), finishSide(1000000));
}
BENCHMARK(BM_FinishOnAMillionDocumentsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// An add is tens of microseconds, and one commit's wait on the disk moves a mean of thousands: five runs of
// 600, judged by their median, so that the same build reads alike on both sides of the gate.
BENCHMARK(BM_AddItemByBarcode)->Arg(2000)->Arg(200000)->UseManualTime()->Iterations(600)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinalizeSaleAgainstPlainInserts)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_AddItemByBarcodePaired/iterations:1", 1.5),
                                 pairedRatioAtMost("BM_FinishOnAMillionDocumentsPaired/iterations:1", 1.5))
