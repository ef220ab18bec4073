// The sale screen at the counter: a barcode typed into the screen's search field and Enter, until its
// row shows, with catalogues of 2,000 and 200,000 items (200k / 2k <= 1.5, the two timed interleaved on two
// tills, each with a database of its own), and the 100th scan of a sale against its 5th (<= 1.5, the two
// timed interleaved on one till), and the 300th scan of a sale against its 5th (printed, its earlier lines
// added in one go). The ratios are paired: support/PairedRatio.h.
#include "support/GuiTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SampleClock.h"
#include "support/SaleTill.h"
#include "support/SwitchDatabase.h"
#include "support/TimedPath.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "records/Attendance.h"
#include "records/Item.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"
#include "transaction/TransactionsObject.h"
#include "ui/transaction/SearchCatalogues.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

struct Till : SaleTill {
    explicit Till(int items)
        : SaleTill(items, QString(), false)
    {
    }
    ~Till()
    {
        enter(); // another till may have been used since this one
    }

    // Makes this till the current one again after another was made or used: its database and data folder,
    // its globals and login, and no catalogue or cache read from the other's database.
    void enter()
    {
        SearchCatalogues::shared().forgetAll();
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        switchDatabaseTo(db.path());
        SalesMenuListMethods::forgetCaches();
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
        GlobalsDelegateObject::applyCurrentAttendance(attendance);
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
        GuiTestApplication::processEvents();
    }

    // A scan of a random item of the catalogue's `items`; the sale is discarded, untimed, every 20 lines.
    double scanAny(int items)
    {
        if (linesOnScreen == 20) {
            screen->discardChangesWithAlert(false);
            linesOnScreen = 0;
        }
        ++linesOnScreen;
        return scan(int(QRandomGenerator::global()->bounded(items)));
    }

    // Types the barcode and Enter, and waits until its row is on the screen; answers the seconds.
    double scan(int i)
    {
        auto* lines = screen->salesViewControler();
        const int before = lines->numberOfRows();
        const SampleClock timer;
        auto* field = lines->itemSearchViewController()->searchField();
        field->setText(saleTillBarcodeOf(i));
        lines->itemSearchViewController()->searchBarSearchButtonClicked();
        while (lines->numberOfRows() == before)
            GuiTestApplication::processEvents();
        return timer.seconds();
    }
};

void BM_ScanUntilRowShows(benchmark::State& state)
{
    Till till(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(timedPath("scan", [&till, &state] { return till.scanAny(int(state.range(0))); }));
}

// A till with a catalogue of `items`; a sample is five scans (per scan), so that one held up by the
// scheduler weighs little.
PairedSide scanSide(Till& till, int items)
{
    return {[&till] { till.enter(); },
            perRunOf(5, [&till, items] { return timedPath("scan", [&till, items] { return till.scanAny(items); }); })};
}

// 2,000 items (A) against 200,000 (B), interleaved on two tills.
void BM_ScanUntilRowShowsPaired(benchmark::State& state)
{
    Till few(2000);
    Till many(200000);
    runPairedRatio(state, 16, 5, scanSide(few, 2000), scanSide(many, 200000));
}

// The k-th scan of a sale (k = 5 or 100): a long sale must not slow the till down.
void BM_NthScanOfASale(benchmark::State& state)
{
    Till till(2000);
    const int nth = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        till.screen->discardChangesWithAlert(false);
        for (int i = 1; i < nth; ++i)
            till.scan(i % 2000);
        state.ResumeTiming();
        state.SetIterationTime(till.scan(nth % 2000));
    }
}

// The 5th scan (A) against the 100th (B) of a sale, interleaved on one till.
void BM_NthScanOfASalePaired(benchmark::State& state)
{
    Till till(2000);
    const auto nthScan = [&till](int nth) {
        return PairedSide{{}, [&till, nth] {
                              till.screen->discardChangesWithAlert(false);
                              for (int i = 1; i < nth; ++i)
                                  till.scan(i % 2000);
                              return till.scan(nth % 2000);
                          }};
    };
    runPairedRatio(state, 8, 4, nthScan(5), nthScan(100));
}

// The 5th scan (A) against the 300th (B) of a sale, interleaved on one till: a scan that went through the
// sale's lines pair by pair would be several times slower at 300 lines, and the gate fails it there. The lines
// before the timed scan are added in one go through the sale's document (the screen shows them once), so that
// a long sale costs little to set up.
void BM_ScanOfALongSalePaired(benchmark::State& state)
{
    Till till(2000);
    const auto nthScan = [&till](int nth) {
        return PairedSide{{}, [&till, nth] {
                              till.screen->discardChangesWithAlert(false);
                              QList<std::shared_ptr<Item>> earlier;
                              for (int i = 1; i < nth; ++i)
                                  earlier.append(Item::fetchItemWithBarcode(saleTillBarcodeOf(i % 2000)));
                              if (!till.screen->tranObject() || !till.screen->tranObject()->addItemModels(earlier))
                                  return -1.0;
                              return timedPath("scan", [&till, nth] { return till.scan(nth % 2000); });
                          }};
    };
    runPairedRatio(state, 8, 4, nthScan(5), nthScan(300));
}

BENCHMARK(BM_NthScanOfASalePaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOfALongSalePaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanUntilRowShowsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanUntilRowShows)->Arg(2000)->Arg(200000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NthScanOfASale)->Arg(5)->Arg(100)->UseManualTime()->Iterations(4)->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

// A scan on a year's catalogue shows its row in under 100 ms, whatever the machine: the cashier feels more.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(msAtMost("BM_ScanUntilRowShows/200000/iterations:200/manual_time", 100),
                                 pairedRatioAtMost("BM_ScanUntilRowShowsPaired/iterations:1", 1.5),
                                 pairedRatioAtMost("BM_NthScanOfASalePaired/iterations:1", 1.5),
                                 // Printed: the screen's own work per scan grows a little with the sale's lines (about 1.4x
                                 // at 300); the gate judges the 300th scan and that growth against the base's.
                                 pairedRatioReported("BM_ScanOfALongSalePaired/iterations:1"))
