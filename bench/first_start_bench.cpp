// The first start after an update on a shop's catalogue of 200,000 items whose word index has still to be
// filled (an update that brought the index, a packet that wrote the whole catalogue): each run resets the
// folder to that state (the index empty, every item queued for it, one declared trigger missing so that
// the start upgrades: the copy to backups/ and the schema steps), starts the application offscreen as
// main() does, logs the demo cashier in, opens the sale screen at once and types the first key of the item
// search, then a second. Timed: the first key until its results show (< 1000 ms, the median of five);
// beside it the launch to the login screen (the upgrade included), the second key, and the items still
// queued for the index when the first key was answered (so a run where the index was already full shows).
// The folder (a week of documents, 200,000 items) is made on first use below $TAMEIO_BENCH_DATA_DIR (or
// the system's temporary folder) and kept.
#include "support/EndApplication.h"
#include "support/GuiTestApplication.h"
#include "support/RatioReporter.h"
#include "support/SaleScreen.h"
#include "support/WaitFor.h"

#include "YearData.h"

#include "app/AppDelegate.h"
#include "app/AppStartupViewController.h"
#include "app/DataFolderLock.h"
#include "app/GlobalsDelegateObject.h"
#include "app/UserLoginViewController.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shell/ui/RetailModule.h"
#include "sync/SynchroDB.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/transaction/SearchCatalogues.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Items = 200000;

QString catalogueFolder()
{
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    GuiTestApplication::ensure();
    QString root = qEnvironmentVariable("TAMEIO_BENCH_DATA_DIR");
    if (root.isEmpty())
        root = QDir(QDir::tempPath()).filePath(QStringLiteral("tameio-bench-data"));
    YearDataOptions options;
    options.days = 7;
    options.documentsPerDay = 200;
    options.items = Items;
    options.customers = 2000;
    options.folder = QDir(root).filePath(QStringLiteral("first-start-v%1-%2").arg(YearData::Version)
                                             .arg(options.today.toString(QStringLiteral("yyyyMMdd"))));
    const QString done = QDir(options.folder).filePath(QStringLiteral("year-data-complete"));
    if (!QFile::exists(done)) {
        QDir(options.folder).removeRecursively();
        QDir().mkpath(options.folder);
        Error error;
        if (!YearData::generate(options, &error, [](const QString& line) { qInfo("%s", qPrintable(line)); })) {
            std::fprintf(stderr, "the folder could not be made: %s\n", qPrintable(error.errorMessage()));
            return {};
        }
        QFile marker(done);
        marker.open(QIODevice::WriteOnly);
    }
    folder = options.folder;
    return folder;
}

// The folder as the first start after an update finds it; false when it could not be brought there.
bool asAfterAnUpdate(const QString& folder)
{
    QDir(QDir(folder).filePath(QStringLiteral("backups"))).removeRecursively();
    auto db = DatabaseConnection::openSeparate(QDir(folder).filePath(QStringLiteral("tameio.sqlite")));
    Error e;
    return db->execute(QStringLiteral("DROP TRIGGER IF EXISTS item_search_after_insert"), {}, &e) >= 0
        && db->inTransaction(
            [&](Error* step) {
                return db->execute(QStringLiteral("DELETE FROM item_search_word"), {}, step) >= 0
                    && db->execute(QStringLiteral("INSERT OR IGNORE INTO item_search_pending (code) SELECT code FROM item"), {}, step) >= 0;
            },
            &e)
        && db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &e) >= 0;
}

// Milliseconds from the key until the search lists results; negative when none came.
double keyToResults(ItemSearchViewController* search, const QString& key)
{
    QElapsedTimer t;
    t.start();
    const int before = search->resultsList()->count();
    typeText(search->searchField(), key);
    if (!waitFor([&] { return search->resultsList()->count() > 0 && (before == 0 || !search->results().isEmpty()); }, 60000))
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_FirstKeyAtTheFirstStartAfterAnUpdate(benchmark::State& state)
{
    const QString folder = catalogueFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("no folder");
        return;
    }
    static const bool registered = [] {
        registerRetailModule();
        return true;
    }();
    Q_UNUSED(registered);
    for (auto _ : state) {
        if (!asAfterAnUpdate(folder)) {
            state.SkipWithError("the folder could not be reset");
            break;
        }
        qputenv("TAMEIO_DATA_DIR", folder.toUtf8());
        SettingsBundle::writeToSettingsValueForKey(false, GlobalsDelegateObject::PinSecurityActiveKey);
        QElapsedTimer launch;
        launch.start();
        auto app = std::make_unique<AppDelegate>();
        const bool started = app->applicationDidFinishLaunching({QStringLiteral("tameio"), QStringLiteral("--windowed")});
        auto* login = started && app->startupViewController() ? app->startupViewController()->loginViewController() : nullptr;
        if (!login || !waitFor([login] { return login->isVisible(); }, 120000)) {
            state.SkipWithError("the application did not start");
            break;
        }
        state.counters["launch_ms"] = double(launch.nsecsElapsed()) / 1e6;
        login->userNameTextField()->setText(QStringLiteral("cashier"));
        login->passwordTextField()->setText(QStringLiteral("1234"));
        login->loginButton()->click();
        auto mainScreen = [&app] {
            return qobject_cast<AppMainRTViewController*>(app->startupViewController()->appMainViewController());
        };
        if (!waitFor([&] { return mainScreen() != nullptr; }, 60000)) {
            state.SkipWithError("the cashier could not log in");
            break;
        }
        auto* screen = new SalesContainerViewController(mainScreen());
        openAsItsTileDoes(screen);
        ItemSearchViewController* search = screen->salesViewControler()->itemSearchViewController();
        search->searchField()->setFocus();
        // The start's alerts (a clock behind the folder's newest document, say) are answered as the cashier
        // does: they would hold the keys.
        while (!AlertControllerMethods::visibleAlerts().isEmpty()) {
            if (!AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
                break;
            QCoreApplication::processEvents();
        }
        const double first = keyToResults(search, QStringLiteral("κ"));
        state.counters["left_at_key"] = SearchCatalogues::shared().itemsLeftToIndex();
        const double second = first < 0 ? -1 : keyToResults(search, QStringLiteral("ο"));
        if (first < 0 || second < 0) {
            state.SkipWithError("no results");
            break;
        }
        state.SetIterationTime(first / 1e3);
        state.counters["second_key_ms"] = second;
        delete screen;
        endApplication(app);
    }
}

BENCHMARK(BM_FirstKeyAtTheFirstStartAfterAnUpdate)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool filtered = benchFiltered(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({msAtMost("BM_FirstKeyAtTheFirstStartAfterAnUpdate/iterations:1/repeats:5/manual_time_median", 1000)},
                           filtered);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
