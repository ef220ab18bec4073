// A scan at the counter while a catalogue update's 200,000 items wait for the word index (the index's fill
// after a packet that changed descriptions or barcodes, or the first start after an update): the scanner's
// burst of key presses and its Enter typed into the sale screen's item search, until its row shows, against
// the same scan on the settled catalogue (queued / settled <= 1.5, the two timed interleaved on one till:
// support/PairedRatio.h). While the queue waits, the index takes it in on its pool thread, as it does in
// the application.
#include "support/GuiTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SaleTill.h"
#include "support/TempDatabase.h"
#include "support/TimedPath.h"

#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "records/Attendance.h"
#include "retail/sale/SalesContainerViewController.h"
#include "retail/sale/SalesMenuListMethods.h"
#include "retail/shell/GlobalsRetail.h"
#include "retail/shell/PosTranMaster.h"
#include "ui/transaction/ItemSearchCatalogue.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/transaction/SearchCatalogues.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kItems = 200000;

// The time a key was typed, as a keyboard stamps it.
quint64 typingStamp()
{
    QElapsedTimer now;
    now.start();
    return quint64(std::max<qint64>(now.msecsSinceReference(), 1));
}

struct QueueTill : SaleTill {
    QueueTill()
        : SaleTill(kItems, QStringLiteral(" κούπα"), true)
    {
    }
    ~QueueTill()
    {
        SearchCatalogues::shared().forgetAll();
    }

    // Every item waits for the word index again (an update changed them all), or none does.
    void queueAll(bool queued)
    {
        // The index's work under way stops first: it holds the queue it read.
        SearchCatalogues::shared().forgetAll();
        db.exec(queued ? "INSERT OR IGNORE INTO item_search_pending (code) SELECT code FROM item"
                       : "DELETE FROM item_search_pending");
    }

    // The scanner types a random item's barcode and Enter, a millisecond a key, into the item search; the
    // seconds until its row shows (negative when it never does). The sale is discarded, untimed, every 20
    // lines.
    double scan()
    {
        if (linesOnScreen == 20) {
            screen->discardChangesWithAlert(false);
            linesOnScreen = 0;
        }
        ++linesOnScreen;
        auto* lines = screen->salesViewControler();
        ItemSearchViewController* search = lines->itemSearchViewController();
        search->shouldSearchBarBecomeFirstResponder(true);
        const int before = lines->numberOfRows();
        const QString code = saleTillBarcodeOf(int(QRandomGenerator::global()->bounded(kItems)));
        const auto start = Clock::now();
        quint64 typedAt = typingStamp();
        for (const QChar ch : code) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
            press.setTimestamp(typedAt++);
            QApplication::sendEvent(search->searchField(), &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        enter.setTimestamp(typedAt);
        QApplication::sendEvent(search->searchField(), &enter);
        while (lines->numberOfRows() == before) {
            if (Clock::now() - start > std::chrono::seconds(60))
                return -1;
            GuiTestApplication::processEvents();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// A sample is five scans (per scan), so that one held up by the scheduler weighs little.
PairedSide queueSide(QueueTill& till, bool queued)
{
    return {[&till, queued] { till.queueAll(queued); }, perRunOf(5, [&till] { return timedPath("scan", [&till] { return till.scan(); }); })};
}

// The settled catalogue (A) against every item queued for the index (B), interleaved on one till.
void BM_ScanWhileTheIndexFillsPaired(benchmark::State& state)
{
    QueueTill till;
    runPairedRatio(state, 12, 4, queueSide(till, false), queueSide(till, true));
}
BENCHMARK(BM_ScanWhileTheIndexFillsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// And while the index fills, a scan still shows its row in under 100 ms (its median), whatever the machine.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_ScanWhileTheIndexFillsPaired/iterations:1", 1.5),
                                 counterAtMost("BM_ScanWhileTheIndexFillsPaired/iterations:1", "B_ms", 100))
