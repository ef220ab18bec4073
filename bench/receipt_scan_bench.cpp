// The goods-receipt engine on a real database file, with receipts of 50 and 5,000 expected lines in 10
// boxes (every line its own item):
// - a scan of an item already in the selected box, and of an item new to the receipt: the medians per
//   scan of both receipts, taken alternately in one run so that they meet the same load, and their ratio;
// - loading the 5,000-line receipt against plain SELECTs of its rows and of their items.
#include "support/CoreTestApplication.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "records/Item.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include "support/RatioReporter.h"
#include "support/SampleClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

// Both receipts have this many boxes, so a box of the large receipt holds 500 lines and one of the
// small receipt 5.
constexpr int Boxes = 10;
// BM_ScanNewItem uses up two of these per iteration, so its 400 iterations need 800.
constexpr int NewItems = 20000;

// Sorts its own copy, so the caller's samples keep their order, and answers one of the samples
// without interpolating. An empty list gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Adding 0.5 rounds to the nearest index: for 400 samples the median is index 200 (199.5 +
    // 0.5) and the 95th percentile index 379 (379.05 + 0.5, cut off).
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Padding to six digits makes the codes sort as text in the order of their numbers: 50 becomes
// I000050.
QString itemCode(int i)
{
    return QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0'));
}

struct Fixture {
    TempDatabase db;

    Fixture()
    {
        CoreTestApplication::ensure();
        db.exec("INSERT INTO store (code, descr, def_customer) VALUES ('S1', 'Store', '00001')");
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        db.exec("INSERT INTO receipt_policy (code, descr, type) VALUES ('DOCS', 'From documents', 1)");
        auto& sql = DatabaseConnection::forCurrentThread().database();
        // One transaction for all the items, so that the 25,050 inserts are not each committed on
        // their own.
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare("INSERT INTO item (code, descr, vat_category, price) VALUES (?, ?, 1, 1)");
        // Items 0 to 49 are for the small receipt of Pair, 50 to 5049 for the large one, and those
        // from 5050 on are in neither.
        for (int i = 0; i < 5050 + NewItems; ++i) {
            q.bindValue(0, itemCode(i));
            q.bindValue(1, QStringLiteral("Item %1").arg(i));
            q.exec();
        }
        sql.commit();
    }

    // A receipt of `lines` expected lines of items from `first` on, spread over 10 boxes.
    std::shared_ptr<ReceiptTranMaster> receipt(int lines, int first)
    {
        auto header = ReceiptTranMaster::initWithDefaultValues();
        header->setReceipt_policy(QStringLiteral("DOCS"));
        // Saved first, because the rows of boxes and lines below are keyed by the header's map and
        // pda.
        header->save();
        auto& sql = DatabaseConnection::forCurrentThread().database();
        sql.transaction();
        QSqlQuery box(sql);
        box.prepare("INSERT INTO receipt_tran_box (map, pda, box_number) VALUES (?, ?, ?)");
        for (int b = 0; b < Boxes; ++b) {
            box.bindValue(0, *header->map());
            box.bindValue(1, header->pda());
            box.bindValue(2, QStringLiteral("BOX%1").arg(b));
            box.exec();
        }
        QSqlQuery q(sql);
        q.prepare("INSERT INTO receipt_tran_detail (map, pda, line, doc_map, doc_pda, box_number, item, qty) "
                  "VALUES (?, ?, ?, 1, 'BO', ?, ?, 3)");
        for (int i = 0; i < lines; ++i) {
            q.bindValue(0, *header->map());
            q.bindValue(1, header->pda());
            q.bindValue(2, i + 1);
            // Lines are dealt out to the boxes in turn, so BOX0 gets i = 0, 10, 20 and so on, and
            // the first item of a receipt is in its first box.
            q.bindValue(3, QStringLiteral("BOX%1").arg(i % Boxes));
            q.bindValue(4, itemCode(first + i));
            q.exec();
        }
        sql.commit();
        return header;
    }
};

// Loading reports its end by a signal, so this runs an event loop until the signal comes and
// answers false if it has not come within 60 seconds.
bool load(ReceiptTranDetailMethods& engine, const std::shared_ptr<ReceiptTranMaster>& header)
{
    QSignalSpy finished(&engine, &ReceiptTranDetailMethods::loadingFinished);
    engine.loadWithReceiptTranMaster(header);
    return finished.wait(60000);
}

// Engines of the small and the large receipt with their first box selected.
struct Pair {
    // Declared before the engines so that the database is destroyed after them.
    Fixture f;
    ReceiptTranDetailMethods small;
    ReceiptTranDetailMethods large;
    bool ok = false;
    Pair()
    {
        // The two receipts share no items: the large one starts at item 50, just after the last of
        // the small one.
        ok = load(small, f.receipt(50, 0)) && load(large, f.receipt(5000, 50));
        ok = ok && small.tranBoxesArray().size() == Boxes && large.tranBoxesArray().size() == Boxes;
    }
};

void report(benchmark::State& state, const std::vector<double>& small, const std::vector<double>& large)
{
    const double s = percentile(small, 0.5);
    const double l = percentile(large, 0.5);
    state.counters["median50_us"] = s;
    state.counters["median5000_us"] = l;
    state.counters["p95_5000_us"] = percentile(large, 0.95);
    // This is the counter the goals check. It is 0 when the small median is 0, which avoids a
    // division by zero.
    state.counters["ratio"] = s > 0 ? l / s : 0;
}

void BM_ScanItemAlreadyInBox(benchmark::State& state)
{
    Pair p;
    if (!p.ok) {
        state.SkipWithError("load failed");
        return;
    }
    // The first box holds items 0, 10, 20 ... of each receipt.
    const auto smallItem = Item::fetchItemWithCode(itemCode(0));
    // Item 50 is the large receipt's line for i = 0, so it lies in BOX0 as item 0 does in the
    // small receipt.
    const auto largeItem = Item::fetchItemWithCode(itemCode(50));
    std::vector<double> small, large;
    for (auto _ : state) {
        SampleClock sampleClock;
        bool ok = p.small.addItemModels({smallItem});
        const double s = sampleClock.seconds();
        sampleClock.restart();
        // The call stands before `&& ok` so that the large receipt is scanned even when the small
        // scan failed.
        ok = p.large.addItemModels({largeItem}) && ok;
        const double l = sampleClock.seconds();
        if (!ok) {
            state.SkipWithError("scan failed");
            break;
        }
        small.push_back(s * 1e6);
        large.push_back(l * 1e6);
        // The benchmark's own time is that of the large receipt alone; the small one shows only in
        // the counters.
        state.SetIterationTime(l);
    }
    report(state, small, large);
}

void BM_ScanNewItem(benchmark::State& state)
{
    Pair p;
    if (!p.ok) {
        state.SkipWithError("load failed");
        return;
    }
    // The first item in neither receipt. The two receipts take codes in turn (5050 and 5051, then
    // 5052 and 5053), so no code is scanned twice.
    int next = 5050;
    std::vector<double> small, large;
    for (auto _ : state) {
        // Both items are fetched before the clock starts, so the time covers the scan and not the
        // lookup of the item.
        const auto a = Item::fetchItemWithCode(itemCode(next++));
        const auto b = Item::fetchItemWithCode(itemCode(next++));
        SampleClock sampleClock;
        bool ok = p.small.addItemModels({a});
        const double s = sampleClock.seconds();
        sampleClock.restart();
        ok = p.large.addItemModels({b}) && ok;
        const double l = sampleClock.seconds();
        if (!ok) {
            state.SkipWithError("scan failed");
            break;
        }
        small.push_back(s * 1e6);
        large.push_back(l * 1e6);
        state.SetIterationTime(l);
    }
    report(state, small, large);
}

void BM_LoadAgainstPlainSelects(benchmark::State& state)
{
    Fixture f;
    const auto header = f.receipt(5000, 0);
    // Adds 2,500 scanned rows, for i = 0, 2, 4 and so on, each with the line, box and item of its
    // expected row.
    for (int i = 0; i < 5000; i += 2) // half the lines scanned too
        f.db.exec("INSERT INTO receipt_tran_detail2 (map, pda, line, box_number, item, qty) VALUES (?, ?, ?, ?, ?, 1)",
                  {*header->map(), header->pda(), i + 1, QStringLiteral("BOX%1").arg(i % Boxes), itemCode(i)});
    auto& sql = DatabaseConnection::forCurrentThread().database();
    std::vector<double> loads, plain;
    for (auto _ : state) {
        // A new engine for each iteration, so that each load starts with no receipt in the engine.
        // It is made before the clock starts.
        ReceiptTranDetailMethods engine;
        SampleClock sampleClock;
        const bool ok = load(engine, header);
        const double l = sampleClock.seconds();
        // Still 5,000 objects despite the 2,500 scanned rows: a scanned row must join its expected
        // line and not add one of its own.
        if (!ok || engine.tranDetailObjectsArray().size() != 5000) {
            state.SkipWithError("load failed");
            break;
        }
        sampleClock.restart();
        int rows = 0;
        // The baseline reads the boxes, the expected lines, the scanned lines and the items. Each
        // query takes the same two values, map and pda, so one loop can bind them all.
        for (const char* text : {"SELECT * FROM receipt_tran_box WHERE map = ? AND pda = ? ORDER BY box_number",
                                 "SELECT * FROM receipt_tran_detail WHERE map = ? AND pda = ? ORDER BY line",
                                 "SELECT * FROM receipt_tran_detail2 WHERE map = ? AND pda = ? ORDER BY line",
                                 "SELECT item.* FROM item WHERE code IN (SELECT item FROM receipt_tran_detail WHERE "
                                 "map = ? AND pda = ?)"}) {
            QSqlQuery q(sql);
            // Has to be set before the query runs; it spares Qt from keeping rows that have
            // already been read.
            q.setForwardOnly(true);
            q.prepare(QString::fromLatin1(text));
            q.addBindValue(*header->map());
            q.addBindValue(header->pda());
            q.exec();
            while (q.next()) {
                // Each column is read, so that the baseline also pays for fetching the values and
                // not only for stepping over the rows.
                for (int c = 0; c < q.record().count(); ++c)
                    benchmark::DoNotOptimize(q.value(c));
                ++rows;
            }
        }
        const double p = sampleClock.seconds();
        loads.push_back(l * 1e3);
        plain.push_back(p * 1e3);
        state.SetIterationTime(l);
    }
    const double l50 = percentile(loads, 0.5);
    const double p50 = percentile(plain, 0.5);
    state.counters["load_median_ms"] = l50;
    state.counters["plain_median_ms"] = p50;
    state.counters["ratio"] = p50 > 0 ? l50 / p50 : 0;
}

} // namespace

// Manual time makes the benchmark report what SetIterationTime was given, which leaves out
// fetching the items and the scan of the small receipt.
BENCHMARK(BM_ScanItemAlreadyInBox)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanNewItem)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAgainstPlainSelects)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
// The names must match the registrations above, including the iteration count and the manual_time
// suffix. Scans may cost at most 1.5 times as much on the large receipt, and loading at most 3
// times the plain SELECTs.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(counterAtMost("BM_ScanItemAlreadyInBox/iterations:400/manual_time", "ratio", 1.5),
                                 counterAtMost("BM_ScanNewItem/iterations:400/manual_time", "ratio", 1.5),
                                 counterAtMost("BM_LoadAgainstPlainSelects/iterations:10/manual_time", "ratio", 3.0))
