// The memory a till holds around a catalogue's packet: a packet renaming each of 200,000 items, applied by
// the synchroniser as one from the back office is, then the word index taking in the renamed catalogue.
// The till's resident memory settled before, at its highest while the packet and the fill run, and settled
// after (goals: settled after within 1.5x of before; the highest at most a bounded amount above before,
// whatever the packet's size would make it). The catalogue and the packet are made by a child process, so
// that what the till holds before is what a till holds, not what making them left.
#include "support/CoreTestApplication.h"
#include "support/RatioReporter.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "sync/RemoteSetupIpad.h"
#include "sync/SynchroDB.h"
#include "ui/transaction/ItemSearchCatalogue.h"
#include "ui/transaction/SearchCatalogues.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kPacketItems = 200000;
const char* const kMakeCatalogue = "--make-catalogue";

// A line of /proc/self/status, in megabytes (VmRSS: now; VmHWM: the highest since the last reset).
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the highest resident memory anew from now.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The child: the catalogue's items (as earlier packets left them, in the word index) and the packet that
// renames them all, as a back office writes it.
int makeCatalogue(const QString& database, const QString& packet)
{
    CoreTestApplication::ensure();
    DatabaseConnection::setDatabaseFile(database);
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error error;
    if (db.execute(QStringLiteral("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)"), {}, &error) < 0
        || db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                                     "INSERT INTO item (code, descr, barcode, vat_category, price, measure, brand) "
                                     "SELECT 'I' || i, 'Είδος ' || i || ' κούπα πορσελάνης', "
                                     "'52' || substr('0000000000' || i, -10), 1, 0.5 + (i % 997) / 10.0, 'ΤΕΜ', 'Μάρκα ' || (i % 300) FROM n"),
                      {kPacketItems}, &error)
            < 0
        || !ItemSearchCatalogue::indexAllQueued(&error)) {
        std::fprintf(stderr, "the catalogue could not be made: %s\n", qPrintable(error.detail()));
        return 1;
    }
    QFile file(packet);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"packet": "initial", "device": {"pda": "PDA9", "store": "S1"}, "tables": {"item": [)");
    for (int i = 0; i < kPacketItems; ++i) {
        file.write(QStringLiteral(R"(%1{"code": "I%2", "descr": "Είδος %2 κούπα πορσελάνης νέα", "barcode": "52%3", )"
                                  R"("itemtype": "1", "vat_category": 1, "measure": "ΤΕΜ", "price": %4, "active": 1, )"
                                  R"("brand": "Μάρκα %5", "dbupddate": "2026-12-14 06:00:00.000"})")
                       .arg(i ? QStringLiteral(",\n") : QString())
                       .arg(i)
                       .arg(i, 10, 10, QLatin1Char('0'))
                       .arg(0.6 + (i % 997) / 10.0)
                       .arg(i % 300)
                       .toUtf8());
    }
    file.write("]}}\n");
    return file.flush() ? 0 : 1;
}

// Runs the event loop until `done`, noting the resident memory every few milliseconds; false after
// `seconds`.
bool runUntil(const std::function<bool()>& done, int seconds, double* highest)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        *highest = std::max(*highest, statusMegabytes("VmRSS:"));
    }
    return true;
}

void BM_CataloguePacketMemory(benchmark::State& state)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    const QString packet = QDir(db.dir()).filePath(QStringLiteral("catalogue.json"));
    if (QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QString::fromLatin1(kMakeCatalogue), db.path(), packet})
        != 0) {
        state.SkipWithError("the catalogue could not be made");
        return;
    }
    // The till as it stands at the counter: the catalogue searched once, nothing waiting for the index.
    SearchCatalogues::shared().prepare();
    ItemSearchCatalogue::search(QStringLiteral("κουπ"));
    QThread::msleep(500);
    const double before = statusMegabytes("VmRSS:");
    double highest = before;
    double settled = 0;
    for (auto _ : state) {
        resetPeak();
        SynchroDB::sharedSynchroDB().addInitialPacketFile(packet);
        if (!runUntil([] { return RemoteSetupIpad::isInitializationCompleted(QStringLiteral("PDA9")); }, 600, &highest)) {
            state.SkipWithError("the packet did not go in within ten minutes");
            return;
        }
        SearchCatalogues::shared().prepare();
        if (!runUntil([] { return !SearchCatalogues::shared().itemsIndexing(); }, 600, &highest)) {
            state.SkipWithError("the word index did not take the catalogue in within ten minutes");
            return;
        }
        // What the till holds from now on, as a cashier goes back to the counter.
        runUntil([] { return false; }, 2, &highest);
        settled = statusMegabytes("VmRSS:");
    }
    SynchroDB::sharedSynchroDB().stopSynchronizer();
    SearchCatalogues::shared().forgetAll();
    if (db.scalar(QStringLiteral("SELECT count(*) FROM item WHERE descr LIKE '% νέα'")) != kPacketItems) {
        state.SkipWithError("the packet did not rename every item");
        return;
    }
    highest = std::max(highest, statusMegabytes("VmHWM:"));
    state.counters["before_MB"] = before;
    state.counters["highest_MB"] = highest;
    state.counters["settled_MB"] = settled;
    state.counters["highest_added_MB"] = highest - before;
    state.counters["settled_over_before"] = before > 0 ? settled / before : 0;
    state.counters["packet_MB"] = double(QFile(packet).size()) / (1024 * 1024);
}
BENCHMARK(BM_CataloguePacketMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == kMakeCatalogue) {
        QCoreApplication app(argc, argv);
        return makeCatalogue(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    const bool filtered = benchFiltered(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::vector<BenchGoal>{counterAtMost("BM_CataloguePacketMemory/iterations:1", "settled_over_before", 1.5),
                                                  counterAtMost("BM_CataloguePacketMemory/iterations:1", "highest_added_MB", 150)},
                           filtered);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
