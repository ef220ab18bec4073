// A scan at the counter while a catalogue update's 200,000 items wait for the word index (the index's fill
// after a packet that changed descriptions or barcodes, or the first start after an update): the scanner's
// burst of key presses and its Enter typed into the sale screen's item search, until its row shows, against
// the same scan on the settled catalogue (queued / settled <= 1.5, the two timed interleaved on one till:
// support/PairedRatio.h). While the queue waits, the index takes it in on its pool thread, as it does in
// the application. And a scan while a packet renaming 20,000 of the items is written, piece by piece on a
// thread of its own as the synchroniser writes one, again and again (the index taking the renamed items in
// meanwhile), against the settled catalogue, interleaved in the same way (<= 1.5, and under 100 ms). The
// medians of five scans hide a scan's tail: a shop's whole catalogue arriving (a packet renaming all its
// items, then the index's fill) is also timed scan by scan, against the settled scans of the same run (medians
// <= 1.5x, 95th percentiles <= 2x, none over 100 ms); its run's time is that of the packet and the fill.
// Where the settled median is under 20 ms, a scan 10 ms over the settled figure still counts as within.
#include "support/GuiTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SaleTill.h"
#include "support/TempDatabase.h"
#include "support/TimedPath.h"

#include "app/GlobalsDelegateObject.h"
#include "concurrent/BackgroundWork.h"
#include "db/DatabaseConnection.h"
#include "db/WriteTurns.h"
#include "sync/InitialPacket.h"
#include "records/Attendance.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/ui/SalesMenuListMethods.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/transaction/ItemSearchCatalogue.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/transaction/SearchCatalogues.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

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

// A scan's figure while the catalogue moves (a median, a 95th percentile) over what it may be: `factor` times
// the settled figure, or, where the settled median is under 20 ms, the settled figure and 10 ms more if that
// is more (a few milliseconds more on a scan that quick are not felt at the counter). At most 1 is within.
double ofAllowed(double value, double settled, double factor, double settledMedian)
{
    double allowed = factor * settled;
    if (settledMedian < 20)
        allowed = std::max(allowed, settled + 10);
    return allowed > 0 ? value / allowed : 0;
}

// A paired comparison of scans, settled (A) against moving (B): its B's median over what it may be.
void reportMedianOfAllowed(benchmark::State& state)
{
    if (state.counters.count("A_ms") && state.counters.count("B_ms")) {
        const double settled = state.counters["A_ms"];
        state.counters["B_of_allowed"] = ofAllowed(state.counters["B_ms"], settled, 1.5, settled);
    }
}

// Items a packet renames: enough for its pieces to last the blocks of scans many times over.
constexpr int kPacketItems = 20000;

// A packet renaming the first `count` items (`round` tells one renaming from the next), as a back office
// writes one.
QJsonObject renamingPacket(int round, int count = kPacketItems)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{{QStringLiteral("code"), QStringLiteral("I%1").arg(i)},
                                 {QStringLiteral("descr"), QStringLiteral("Είδος %1 κούπα νέα %2").arg(i).arg(round)},
                                 {QStringLiteral("barcode"), saleTillBarcodeOf(i)},
                                 {QStringLiteral("vat_category"), 1},
                                 {QStringLiteral("price"), 0.6 + (i % 997) / 10.0},
                                 {QStringLiteral("active"), 1}});
    }
    return QJsonObject{{QStringLiteral("packet"), QStringLiteral("initial")},
                       {QStringLiteral("device"), QJsonObject{{QStringLiteral("pda"), QStringLiteral("PDA1")},
                                                               {QStringLiteral("store"), QStringLiteral("S1")}}},
                       {QStringLiteral("tables"), QJsonObject{{QStringLiteral("item"), items}}}};
}

// Packets written one after the other on a thread of their own, as background work, while it lives.
class PacketWriter {
public:
    PacketWriter()
        : m_thread([this] {
            const WriteTurns::Background background;
            for (int round = 0; !m_stop.load(); ++round) {
                Error error;
                if (!InitialPacket::apply(renamingPacket(round), DatabaseConnection::forCurrentThread(), nullptr, &error)) {
                    std::fprintf(stderr, "the packet could not be written: %s\n", qPrintable(error.detail()));
                    m_failed = true;
                    break;
                }
            }
            DatabaseConnection::closeForCurrentThread();
        })
    {
    }
    ~PacketWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    bool failed() const { return m_failed.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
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
    reportMedianOfAllowed(state);
}
BENCHMARK(BM_ScanWhileTheIndexFillsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// The settled catalogue (A) against scans while packets are written (B), interleaved on one till.
void BM_ScanWhileAPacketIsWrittenPaired(benchmark::State& state)
{
    QueueTill till;
    std::unique_ptr<PacketWriter> writer;
    const auto scans = perRunOf(5, [&till, &writer] {
        if (writer && writer->failed())
            return -1.0;
        return timedPath("scan", [&till] { return till.scan(); });
    });
    const PairedSide settled{[&till, &writer] {
                                 writer.reset();
                                 till.queueAll(false);
                             },
                             scans};
    const PairedSide written{[&writer] { writer = std::make_unique<PacketWriter>(); }, scans};
    runPairedRatio(state, 12, 4, settled, written);
    writer.reset();
    reportMedianOfAllowed(state);
}
BENCHMARK(BM_ScanWhileAPacketIsWrittenPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// The phases of a catalogue's arrival a scan falls in.
enum Phase { Settled, Packet, Fill, Phases };

struct ScanTimes {
    std::vector<double> ms;
    double quantile(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size() - 1) + 0.5))];
    }
};

// Every scan while a shop's catalogue arrives: a packet renaming all 200,000 items, written on a thread of its
// own, then the word index's fill of the renamed items, each scan timed by itself, against the settled scans
// of the same run (before the packet and after the fill). A scan's tail is what the cashier feels: the
// median, the 95th percentile and the slowest of each phase, and their ratios to the settled ones. The
// cashier's pause between two scans (100 to 300 ms) gives the background work its turns.
void BM_EveryScanWhileACatalogueArrives(benchmark::State& state)
{
    constexpr int SettledScans = 40;
    QueueTill till;
    std::array<ScanTimes, Phases> times;
    bool failed = false;
    const auto pause = [] {
        const auto until = Clock::now() + std::chrono::milliseconds(100 + QRandomGenerator::global()->bounded(200));
        while (Clock::now() < until) {
            GuiTestApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    const auto scanIn = [&](Phase phase) {
        const double seconds = timedPath("scan", [&till] { return till.scan(); });
        if (seconds < 0)
            failed = true;
        else
            times[phase].ms.push_back(seconds * 1000);
        pause();
    };
    // The settled counter is the application's at rest: nothing queued for the index, no search reading its
    // catalogue, no background work outstanding, and the records a scan reads in memory (a few untimed scans).
    // Scans taken while the till was still settling in would be slow for reasons of their own and make every
    // ratio to them read well.
    std::vector<double> settledBefore, settledAfter;
    const auto settledScans = [&](std::vector<double>* phase) {
        if (failed)
            return;
        const auto settles = Clock::now() + std::chrono::minutes(5);
        while (ItemSearchCatalogue::queuedItems(1) != 0 || SearchCatalogues::shared().isReading()
               || BackgroundWork::outstanding() != 0) {
            if (Clock::now() > settles) {
                failed = true;
                return;
            }
            GuiTestApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int n = 0; n < 3 && !failed; ++n)
            failed = till.scan() < 0;
        const size_t from = times[Settled].ms.size();
        for (int n = 0; n < SettledScans; ++n)
            scanIn(Settled);
        phase->assign(times[Settled].ms.begin() + qsizetype(from), times[Settled].ms.end());
    };
    for (auto _ : state) {
        settledScans(&settledBefore);
        std::atomic<bool> applying{false};
        std::atomic<bool> written{false};
        std::atomic<bool> packetFailed{false};
        std::thread packet([&] {
            const WriteTurns::Background background;
            const QJsonObject renamed = renamingPacket(1, kItems);
            applying = true;
            Error error;
            if (!InitialPacket::apply(renamed, DatabaseConnection::forCurrentThread(), nullptr, &error)) {
                std::fprintf(stderr, "the packet could not be written: %s\n", qPrintable(error.detail()));
                packetFailed = true;
            }
            DatabaseConnection::closeForCurrentThread();
            written = true;
        });
        while (!applying)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!written && !failed)
            scanIn(Packet);
        packet.join();
        failed = failed || packetFailed;
        // The fill goes on until the queue is empty; the scans' keys start it as the screen's search does.
        const auto fillEnds = Clock::now() + std::chrono::minutes(20);
        while (!failed && (ItemSearchCatalogue::queuedItems(1) != 0 || SearchCatalogues::shared().itemsIndexing())) {
            if (Clock::now() > fillEnds) {
                failed = true;
                break;
            }
            scanIn(Fill);
        }
        settledScans(&settledAfter);
    }
    if (failed) {
        state.SkipWithError("a scan or the packet failed, or the fill never ended");
        return;
    }
    const ScanTimes& settled = times[Settled];
    const double settledMedian = settled.quantile(0.5);
    const double settledP95 = settled.quantile(0.95);
    state.counters["settled_scans"] = double(settled.ms.size());
    state.counters["settled_median_ms"] = settledMedian;
    state.counters["settled_p95_ms"] = settledP95;
    state.counters["settled_max_ms"] = settled.quantile(1);
    // Before the packet and after the fill apart: two that differ much say the till had not settled.
    state.counters["settled_before_median_ms"] = ScanTimes{settledBefore}.quantile(0.5);
    state.counters["settled_after_median_ms"] = ScanTimes{settledAfter}.quantile(0.5);
    for (const auto& [phase, name] : {std::pair{Packet, std::string("packet")}, std::pair{Fill, std::string("fill")}}) {
        const ScanTimes& t = times[phase];
        state.counters[name + "_scans"] = double(t.ms.size());
        state.counters[name + "_median_ms"] = t.quantile(0.5);
        state.counters[name + "_p95_ms"] = t.quantile(0.95);
        state.counters[name + "_max_ms"] = t.quantile(1);
        state.counters[name + "_median_ratio"] = settledMedian > 0 ? t.quantile(0.5) / settledMedian : 0;
        state.counters[name + "_p95_ratio"] = settledP95 > 0 ? t.quantile(0.95) / settledP95 : 0;
        state.counters[name + "_median_of_allowed"] = ofAllowed(t.quantile(0.5), settledMedian, 1.5, settledMedian);
        state.counters[name + "_p95_of_allowed"] = ofAllowed(t.quantile(0.95), settledP95, 2, settledMedian);
        std::printf("%s: %zu scans, median %.1f ms (%.2fx settled %.1f, %.2f of allowed), p95 %.1f ms (%.2fx settled %.1f,"
                    " %.2f of allowed), max %.1f ms\n",
                    name.c_str(), t.ms.size(), t.quantile(0.5), t.quantile(0.5) / settledMedian, settledMedian,
                    state.counters[name + "_median_of_allowed"].value, t.quantile(0.95), t.quantile(0.95) / settledP95,
                    settledP95, state.counters[name + "_p95_of_allowed"].value, t.quantile(1));
    }
}
BENCHMARK(BM_EveryScanWhileACatalogueArrives)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// While the index fills or a packet is written, a scan's median stays within 1.5x the settled one and its
// 95th percentile within 2x the settled one (on a settled median under 20 ms, 10 ms more counts as within:
// ofAllowed), and shows its row in under 100 ms, whatever the machine. The plain ratios are printed beside.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioReported("BM_ScanWhileTheIndexFillsPaired/iterations:1"),
                                 counterAtMost("BM_ScanWhileTheIndexFillsPaired/iterations:1", "B_of_allowed", 1),
                                 counterAtMost("BM_ScanWhileTheIndexFillsPaired/iterations:1", "B_ms", 100),
                                 pairedRatioReported("BM_ScanWhileAPacketIsWrittenPaired/iterations:1"),
                                 counterAtMost("BM_ScanWhileAPacketIsWrittenPaired/iterations:1", "B_of_allowed", 1),
                                 counterAtMost("BM_ScanWhileAPacketIsWrittenPaired/iterations:1", "B_ms", 100),
                                 // Every scan while a whole catalogue arrives, against the settled ones of the run.
                                 counterAtMost("BM_EveryScanWhileACatalogueArrives/iterations:1", "packet_median_of_allowed", 1),
                                 counterAtMost("BM_EveryScanWhileACatalogueArrives/iterations:1", "packet_p95_of_allowed", 1),
                                 counterAtMost("BM_EveryScanWhileACatalogueArrives/iterations:1", "packet_max_ms", 100),
                                 counterAtMost("BM_EveryScanWhileACatalogueArrives/iterations:1", "fill_median_of_allowed", 1),
                                 counterAtMost("BM_EveryScanWhileACatalogueArrives/iterations:1", "fill_p95_of_allowed", 1),
                                 counterAtMost("BM_EveryScanWhileACatalogueArrives/iterations:1", "fill_max_ms", 100))
