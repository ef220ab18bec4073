// What the cashier waits for, in the real application offscreen on the data folder of a busy shop
// (tools/year_data): a week of it and, to compare, as many days as TAMEIO_BENCH_DAYS says (365, a year of
// about a million documents, by default). Each run starts the application on the folder as main() does
// (database, start-up steps, login screen), logs the demo cashier in and then times:
//  - launch to login: from the start to the login screen, flat in the number of documents;
//  - today's sales history and the store transactions: from the tap until the list shows (< 150 MB added
//    to the process);
//  - the item search's first key after the start, and every later key;
//  - the customer search's first letter, each time it opens;
//  - the shift sums of the user menu (flat), opened once the work begun at login has ended (it learns which
//    of the day's items count as sales, as a cashier's first tap would find it done);
//  - at the counter, on the days alone: a scan until its row shows, the sale's add by barcode and the payment
//    screen's opening, with the days' sales lines in the database;
//  - at the counter, on the week and on the days interleaved: a scan, the payment screen's opening and the
//    finish (Done until the completion page shows), and how each grows from the week to the days.
// The item search's first key is typed a second and a half after the main screen showed, whether or not
// its catalogue is in by then (a key before it waits, and that wait is what is timed); the other screens
// are timed once the catalogues read after login are in.
// Every time is the median of five repetitions; each is also compared with the week's (its ratio is
// printed). The ratio goals (launch to login <= 1.3, shift sums <= 1.5) are measured apart, the week and
// the days interleaved in one run, so that the machine's load falls on both alike (support/PairedRatio.h).
// Each screen on the days is also timed beside the reference workload (support/ReferenceWorkload.h; the
// ratio is printed), and the benchmark gate compares its time with the last landed build's: a screen twice
// as slow fails there on any machine. TAMEIO_BENCH_TWICE names a screen's timed path to do its work twice (docs/DEVELOPING.md).
// The folders are made on first use below the system's temporary folder (or TAMEIO_BENCH_DATA_DIR) and
// kept for the next run; the runs only add what a cashier's session adds.
#include "support/EndApplication.h"
#include "support/Taps.h"
#include "support/GuiTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"
#include "support/SampleClock.h"
#include "support/SaleScreen.h"
#include "support/WaitFor.h"

#include "YearData.h"

#include "app/AppDelegate.h"
#include "app/AppStartupViewController.h"
#include "app/DataFolderLock.h"
#include "app/GlobalsDelegateObject.h"
#include "concurrent/BackgroundWork.h"
#include "app/UserLoginViewController.h"
#include "ui/AlertControllerMethods.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/CustomerModelMethods.h"
#include "retail/history/ui/SalesHistoryViewController.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "records/Dt.h"
#include "transaction/TransactionsObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "retail/shell/ui/AppMainRTViewController.h"
#include "retail/shell/ui/RetailModule.h"
#include "retail/storetx/ui/StoreTransactionsHistoryViewController.h"
#include "sync/SynchroDB.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/customer/CustomerListViewController.h"
#include "ui/transaction/ItemSearchViewController.h"
#include "ui/transaction/SearchCatalogues.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Week = 7;
const int Days = qEnvironmentVariableIsSet("TAMEIO_BENCH_DAYS") ? std::max(8, qEnvironmentVariableIntValue("TAMEIO_BENCH_DAYS"))
                                                               : 365;

double residentMegabytes()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QString folderOf(int days)
{
    static QHash<int, QString> folders;
    if (!folders.contains(days)) {
        // The generator completes a goods receipt as its screen does: on the application's event loop.
        GuiTestApplication::ensure();
        Error error;
        const QString folder = YearData::keptFolder(days, &error);
        if (folder.isEmpty())
            std::fprintf(stderr, "the data folder of %d days could not be made: %s\n", days, qPrintable(error.errorMessage()));
        folders.insert(days, folder);
    }
    return folders.value(days);
}

// The application started on a data folder as main() starts it, and the demo cashier logged in.
class RunningApp {
public:
    // Starts it; answers the milliseconds to the login screen, or a negative number on failure.
    double launch(const QString& folder)
    {
        qputenv("TAMEIO_DATA_DIR", folder.toUtf8());
        GuiTestApplication::ensure();
        static const bool registered = [] {
            registerRetailModule();
            return true;
        }();
        Q_UNUSED(registered);
        // Nothing but the measured screens: no PIN lock popping up over them.
        SettingsBundle::writeToSettingsValueForKey(false, GlobalsDelegateObject::PinSecurityActiveKey);
        SampleClock t;
        m_app = std::make_unique<AppDelegate>();
        if (!m_app->applicationDidFinishLaunching({QStringLiteral("tameio"), QStringLiteral("--windowed")}))
            return -1;
        if (!waitFor([this] { return loginScreen() && loginScreen()->isVisible(); }))
            return -1;
        return t.seconds() * 1e3;
    }
    bool login()
    {
        UserLoginViewController* login = loginScreen();
        if (!login)
            return false;
        login->userNameTextField()->setText(QStringLiteral("cashier"));
        login->passwordTextField()->setText(QStringLiteral("1234"));
        login->loginButton()->click();
        return waitFor([this] { return mainScreen() != nullptr; }, 20000);
    }
    // Logged in, and the searches' catalogues read in the background after login are in (as they are
    // by the time the cashier has found the first screen on a device with a core to spare).
    bool loginAndSettle()
    {
        return login() && waitFor([] { return !SearchCatalogues::shared().isReading(); }, 120000);
    }
    UserLoginViewController* loginScreen() const
    {
        return m_app && m_app->startupViewController() ? m_app->startupViewController()->loginViewController() : nullptr;
    }
    AppMainRTViewController* mainScreen() const
    {
        return m_app && m_app->startupViewController()
            ? qobject_cast<AppMainRTViewController*>(m_app->startupViewController()->appMainViewController())
            : nullptr;
    }
    ~RunningApp()
    {
        endApplication(m_app);
    }

private:
    std::unique_ptr<AppDelegate> m_app;
};

// A screen the main menu opens over the main screen, from its registry entry.
XLNViewController* presentFromMenu(RunningApp& app, const QString& storyboard, const QString& identifier)
{
    XLNViewController* vc = ViewControllerRegistry::instantiate(storyboard, identifier);
    if (vc)
        TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::AlmostFull, app.mainScreen());
    return vc;
}

void reportMemory(benchmark::State& state, double addedMb)
{
    state.counters["MB_added"] = addedMb;
}

void BM_LaunchToLogin(benchmark::State& state)
{
    const QString folder = folderOf(int(state.range(0)));
    {
        // Once untimed: a folder's first start brings its database up to date.
        RunningApp warm;
        if (warm.launch(folder) < 0)
            state.SkipWithError("the application did not start");
    }
    for (auto _ : state) {
        RunningApp app;
        const double ms = app.launch(folder);
        if (ms < 0) {
            state.SkipWithError("the application did not start");
            break;
        }
        state.SetIterationTime(ms / 1e3);
    }
}

void dismissAll()
{
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        c->dismissWithReturnedObject();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The list opened from the menu until it shows and is painted, then closed; seconds (negative: not shown).
template <class Screen>
double historyListOnce(RunningApp& app, const QString& storyboard, const QString& identifier,
                       const std::function<bool(Screen*)>& shown)
{
    SampleClock t;
    XLNViewController* vc = presentFromMenu(app, storyboard, identifier);
    auto* stack = qobject_cast<XLNNavigationController*>(vc);
    auto* screen = stack ? qobject_cast<Screen*>(stack->topViewController()) : nullptr;
    const bool ok = screen && waitFor([&] { return shown(screen); }, 20000);
    QCoreApplication::processEvents(); // painted
    const double s = t.seconds();
    dismissAll();
    return ok ? s : -1.0;
}

template <class Screen>
void timeHistoryList(benchmark::State& state, const QString& storyboard, const QString& identifier,
                     const std::function<bool(Screen*)>& shown)
{
    RunningApp app;
    if (app.launch(folderOf(int(state.range(0)))) < 0 || !app.loginAndSettle()) {
        state.SkipWithError("the cashier could not log in");
        return;
    }
    double added = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        SampleClock t;
        XLNViewController* vc = presentFromMenu(app, storyboard, identifier);
        auto* stack = qobject_cast<XLNNavigationController*>(vc);
        auto* screen = stack ? qobject_cast<Screen*>(stack->topViewController()) : nullptr;
        if (!screen || !waitFor([&] { return shown(screen); }, 20000)) {
            state.SkipWithError("the list did not show");
            break;
        }
        QCoreApplication::processEvents(); // painted
        state.SetIterationTime(t.seconds());
        added = std::max(added, residentMegabytes() - before);
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    reportMemory(state, added);
}

void BM_SalesHistoryToday(benchmark::State& state)
{
    timeHistoryList<SalesHistoryViewController>(state, SalesHistoryViewController::storyboardName(),
                                                SalesHistoryViewController::storyboardIdentifier(),
                                                [](SalesHistoryViewController* s) {
                                                    return !s->transactionsHistoryMutableDictionary().isEmpty();
                                                });
}

void BM_StoreTransactionsToday(benchmark::State& state)
{
    timeHistoryList<StoreTransactionsHistoryViewController>(
        state, StoreTransactionsHistoryViewController::storyboardName(),
        StoreTransactionsHistoryViewController::storyboardIdentifier(),
        [](StoreTransactionsHistoryViewController* s) { return !s->transactionsHistoryMutableDictionary().isEmpty(); });
}

// The sale screen as its tile opens it.
SalesContainerViewController* openSaleScreen(RunningApp& app)
{
    auto* screen = new SalesContainerViewController(app.mainScreen());
    openAsItsTileDoes(screen);
    return screen;
}

// One key typed into the item search until its results show; answers the seconds (negative: none).
double typeItemKey(ItemSearchViewController* search, const QString& key)
{
    SampleClock t;
    typeText(search->searchField(), key);
    if (!waitFor([search] { return search->resultsList()->count() > 0; }, 30000))
        return -1;
    return t.seconds();
}

// The first key after a start: the application was started and the cashier logged in and walked to the
// sale screen, as at the counter, a second and a half after the main screen showed.
void BM_ItemSearchFirstKey(benchmark::State& state)
{
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunningApp app;
        if (app.launch(folderOf(int(state.range(0)))) < 0 || !app.login()) {
            state.SkipWithError("the cashier could not log in");
            break;
        }
        QTest::qWait(1500);
        SalesContainerViewController* screen = openSaleScreen(app);
        ItemSearchViewController* search = screen->salesViewControler()->itemSearchViewController();
        search->searchField()->setFocus();
        const double before = residentMegabytes();
        state.ResumeTiming();
        const double s = typeItemKey(search, QStringLiteral("κ"));
        if (s < 0) {
            state.SkipWithError("no results");
            break;
        }
        state.SetIterationTime(s);
        added = std::max(added, residentMegabytes() - before);
        delete screen;
    }
    reportMemory(state, added);
}

void BM_ItemSearchLaterKey(benchmark::State& state)
{
    RunningApp app;
    if (app.launch(folderOf(int(state.range(0)))) < 0 || !app.login()) {
        state.SkipWithError("the cashier could not log in");
        return;
    }
    SalesContainerViewController* screen = openSaleScreen(app);
    ItemSearchViewController* search = screen->salesViewControler()->itemSearchViewController();
    search->searchField()->setFocus();
    if (typeItemKey(search, QStringLiteral("κ")) < 0)
        state.SkipWithError("no results");
    for (auto _ : state) {
        search->searchField()->clear();
        search->refreshResults();
        typeText(search->searchField(), QStringLiteral("κ"));
        const double s = typeItemKey(search, QStringLiteral("ο"));
        if (s < 0) {
            state.SkipWithError("no results");
            break;
        }
        state.SetIterationTime(s);
    }
    delete screen;
}

// The customer search as the sale screen opens it, each time anew, and its first letter.
// The customer sheet as the sale screen opens it, on the main screen, with its search field.
CustomerListViewController* openCustomerSearch(RunningApp& app, QLineEdit** field)
{
    auto* list = newFromXib<CustomerListViewController>();
    list->setLoadAsContainerView(false);
    list->setOpenForSelectAndAddCustomer(true);
    list->setIsCustomerSearchEnabled(true);
    list->setCustomerList(CustomerModelMethods::fetchNewRegisteredCustomersAndPreviousSelected());
    TopContainerViewController::presentVCWithSizeFromVC(list, TopContainerViewController::Small, app.mainScreen());
    QCoreApplication::processEvents();
    *field = list->findChild<QLineEdit*>(QStringLiteral("customerSearchField"));
    return list;
}

void BM_CustomerSearchFirstLetter(benchmark::State& state)
{
    RunningApp app;
    if (app.launch(folderOf(int(state.range(0)))) < 0 || !app.loginAndSettle()) {
        state.SkipWithError("the cashier could not log in");
        return;
    }
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QLineEdit* field = nullptr;
        auto* list = openCustomerSearch(app, &field);
        const double before = residentMegabytes();
        state.ResumeTiming();
        SampleClock t;
        if (field)
            typeText(field, QStringLiteral("π"));
        if (!field || !waitFor([list] { return !list->visibleHits().isEmpty(); }, 30000)) {
            state.SkipWithError("no customers found");
            break;
        }
        QCoreApplication::processEvents();
        state.SetIterationTime(t.seconds());
        added = std::max(added, residentMegabytes() - before);
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    reportMemory(state, added);
}

// The user menu from the badge, until the shift's sums are in it.
void BM_ShiftSums(benchmark::State& state)
{
    RunningApp app;
    if (app.launch(folderOf(int(state.range(0)))) < 0 || !app.loginAndSettle() || !GlobalsRetail::hasValidPosTranMaster()
        || !waitFor([] { return BackgroundWork::outstanding() == 0; }, 60000)) {
        state.SkipWithError("the cashier could not log in to today's opening");
        return;
    }
    for (auto _ : state) {
        SampleClock t;
        XLNViewController* menu = app.mainScreen()->didUsersButtonTapped(nullptr);
        QCoreApplication::processEvents();
        state.SetIterationTime(t.seconds());
        if (!menu) {
            state.SkipWithError("no user menu");
            break;
        }
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The week (A) against the days (B), interleaved in one run (support/PairedRatio.h): launch to login and
// the shift sums, whose goals are ratios. Only one application runs at a time: entering a side ends the
// other's.
std::unique_ptr<RunningApp>& pairedApp()
{
    static std::unique_ptr<RunningApp> app;
    return app;
}

// The user menu from the badge until the shift's sums are in it, then closed; seconds (negative: no menu).
double shiftSumsOnce(RunningApp& app)
{
    SampleClock t;
    XLNViewController* menu = app.mainScreen()->didUsersButtonTapped(nullptr);
    QCoreApplication::processEvents();
    const double s = t.seconds();
    dismissAll();
    return menu ? s : -1.0;
}

PairedSide launchSide(int days)
{
    return {[days] {
                pairedApp().reset();
                RunningApp warm; // a folder's first start brings its database up to date
                warm.launch(folderOf(days));
            },
            [days] {
                RunningApp app;
                const double ms = app.launch(folderOf(days));
                return ms < 0 ? -1.0 : ms / 1e3;
            }};
}

void BM_LaunchToLoginPaired(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, launchSide(Week), launchSide(Days));
}

PairedSide shiftSumsSide(int days)
{
    return {[days] {
                pairedApp().reset();
                auto app = std::make_unique<RunningApp>();
                // Timed once the work begun at login has ended, as BM_ShiftSums is: on the year it is still
                // learning the day's items while the week's has long finished, and the two would share a core.
                if (app->launch(folderOf(days)) >= 0 && app->loginAndSettle() && GlobalsRetail::hasValidPosTranMaster()
                    && waitFor([] { return BackgroundWork::outstanding() == 0; }, 60000))
                    pairedApp() = std::move(app);
            },
            [] {
                RunningApp* app = pairedApp().get();
                return app ? timedPath("shift-sums", [app] { return shiftSumsOnce(*app); }) : -1.0;
            }};
}

void BM_ShiftSumsPaired(benchmark::State& state)
{
    runPairedRatio(state, 6, 5, shiftSumsSide(Week), shiftSumsSide(Days));
    pairedApp().reset();
}

// Each screen on the days (B) against the reference workload (A), interleaved in one run. The application
// is started once for all of them and stays between the blocks; the sale screen with it.
int referenceAppDays = 0;
SalesContainerViewController* referenceSaleScreen = nullptr;

// Ends the application the comparisons kept running: while the application object is still there to end it
// (after main it would wait for its threads forever).
void endPairedApp()
{
    referenceSaleScreen = nullptr;
    pairedApp().reset();
    referenceAppDays = 0;
}

RunningApp* referenceApp()
{
    if (pairedApp() && referenceAppDays == Days)
        return pairedApp().get();
    endPairedApp();
    auto app = std::make_unique<RunningApp>();
    if (app->launch(folderOf(Days)) < 0 || !app->loginAndSettle() || !GlobalsRetail::hasValidPosTranMaster()
        || !waitFor([] { return BackgroundWork::outstanding() == 0; }, 60000))
        return nullptr;
    pairedApp() = std::move(app);
    referenceAppDays = Days;
    return pairedApp().get();
}

ItemSearchViewController* referenceItemSearch()
{
    RunningApp* app = referenceApp();
    if (!app)
        return nullptr;
    if (!referenceSaleScreen)
        referenceSaleScreen = openSaleScreen(*app);
    return referenceSaleScreen->salesViewControler()->itemSearchViewController();
}

// A screen of the running application on the days, its timed path named for TAMEIO_BENCH_TWICE.
PairedSide onTheDays(const char* path, std::function<double(RunningApp&)> once, int runs = 1)
{
    return namedPath(path,
                     {[] { referenceApp(); },
                      [once = std::move(once)] {
                          RunningApp* app = referenceApp();
                          return app ? once(*app) : -1.0;
                      }},
                     runs);
}

void BM_SalesHistoryAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(), onTheDays("sales-history", [](RunningApp& app) {
                       return historyListOnce<SalesHistoryViewController>(
                           app, SalesHistoryViewController::storyboardName(),
                           SalesHistoryViewController::storyboardIdentifier(),
                           [](SalesHistoryViewController* s) { return !s->transactionsHistoryMutableDictionary().isEmpty(); });
                   }));
}

void BM_StoreTransactionsAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(), onTheDays("store-transactions", [](RunningApp& app) {
                       return historyListOnce<StoreTransactionsHistoryViewController>(
                           app, StoreTransactionsHistoryViewController::storyboardName(),
                           StoreTransactionsHistoryViewController::storyboardIdentifier(),
                           [](StoreTransactionsHistoryViewController* s) {
                               return !s->transactionsHistoryMutableDictionary().isEmpty();
                           });
                   }));
}

// The first key after a start: each sample starts the application (the reference's application is ended
// first), logs in and walks to the sale screen as BM_ItemSearchFirstKey does, and times the key alone.
double itemSearchFirstKeyOnce()
{
    endPairedApp();
    RunningApp app;
    if (app.launch(folderOf(Days)) < 0 || !app.login())
        return -1.0;
    QTest::qWait(1500);
    SalesContainerViewController* screen = openSaleScreen(app);
    ItemSearchViewController* search = screen->salesViewControler()->itemSearchViewController();
    search->searchField()->setFocus();
    const double s = typeItemKey(search, QStringLiteral("κ"));
    delete screen;
    return s;
}

void BM_ItemSearchFirstKeyAgainstReference(benchmark::State& state)
{
    // A start's first key moves by a millisecond from one start to the next: three starts a block.
    runPairedRatio(state, 7, 3, ReferenceWorkload::side(),
                   namedPath("item-search-first-key", {{}, [] { return itemSearchFirstKeyOnce(); }}));
}

void BM_ItemSearchLaterKeyAgainstReference(benchmark::State& state)
{
    // A key is well under a millisecond: five keys a sample.
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(), onTheDays("item-search-later-key", [](RunningApp&) {
                       ItemSearchViewController* search = referenceItemSearch();
                       if (!search)
                           return -1.0;
                       search->searchField()->setFocus();
                       search->searchField()->clear();
                       search->refreshResults();
                       typeText(search->searchField(), QStringLiteral("κ"));
                       if (!waitFor([search] { return search->resultsList()->count() > 0; }, 30000))
                           return -1.0;
                       return typeItemKey(search, QStringLiteral("ο"));
                   }, 5));
}

double customerSearchFirstLetterOnce(RunningApp& app)
{
    QLineEdit* field = nullptr;
    auto* list = openCustomerSearch(app, &field);
    SampleClock t;
    if (field)
        typeText(field, QStringLiteral("π"));
    const bool ok = field && waitFor([list] { return !list->visibleHits().isEmpty(); }, 30000);
    QCoreApplication::processEvents();
    const double s = t.seconds();
    dismissAll();
    return ok ? s : -1.0;
}

void BM_CustomerSearchFirstLetterAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(),
                   onTheDays("customer-search-first-letter", customerSearchFirstLetterOnce));
}

void BM_ShiftSumsAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 8, 5, ReferenceWorkload::side(), onTheDays("shift-sums", shiftSumsOnce));
}

// The counter's barcodes: read once per database from the running application's own catalogue. A week's
// catalogue is smaller than the days': a code of the one may be missing from the other, and its scan would
// then wait for a row that never shows.
const QStringList& counterBarcodes()
{
    static QHash<QString, QStringList> byDatabase;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    QStringList& codes = byDatabase[db.path()];
    if (codes.isEmpty()) {
        for (const QVariantMap& row : db.query(QStringLiteral(
                 "SELECT barcode FROM item WHERE active <> 0 AND barcode <> '' ORDER BY code LIMIT 20000")))
            codes << row.value(QStringLiteral("barcode")).toString();
    }
    return codes;
}

QString anyCounterBarcode()
{
    const QStringList& codes = counterBarcodes();
    return codes.isEmpty() ? QString() : codes.at(int(QRandomGenerator::global()->bounded(codes.size())));
}

// The reference application's sale screen, its sale started again (untimed) every 20 lines.
SalesContainerViewController* counterSaleScreen()
{
    if (!referenceItemSearch())
        return nullptr;
    SalesContainerViewController* screen = referenceSaleScreen;
    if (screen->tranObject() && screen->tranObject()->totalTransactionItems() >= 20)
        screen->discardChangesWithAlert(false);
    return screen;
}

// A scanner's burst (a key a millisecond, then Enter) into a sale screen's item search, until its row shows.
double scanInto(SalesContainerViewController* screen)
{
    const QString code = anyCounterBarcode();
    if (!screen || code.isEmpty())
        return -1.0;
    auto* lines = screen->salesViewControler();
    ItemSearchViewController* search = lines->itemSearchViewController();
    search->shouldSearchBarBecomeFirstResponder(true);
    const int before = lines->numberOfRows();
    SampleClock t;
    // Stamped as a scanner's keys are, a millisecond apart from now: keys without a time may be taken for a
    // hand's, whose digits the search reads as words.
    QElapsedTimer now;
    now.start();
    quint64 typedAt = quint64(std::max<qint64>(now.msecsSinceReference(), 1));
    for (const QChar ch : code) {
        QKeyEvent press(QEvent::KeyPress, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_unknown, Qt::NoModifier,
                        QString(ch));
        press.setTimestamp(typedAt++);
        QApplication::sendEvent(search->searchField(), &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    enter.setTimestamp(typedAt);
    QApplication::sendEvent(search->searchField(), &enter);
    if (!waitFor([lines, before] { return lines->numberOfRows() > before; }, 30000)) {
        std::fprintf(stderr, "the scan of %s showed no row (%d rows, %d lines in the sale, %d alerts up)\n", qPrintable(code),
                     lines->numberOfRows(), screen->tranObject() ? screen->tranObject()->totalTransactionItems() : -1,
                     int(AlertControllerMethods::visibleAlerts().size()));
        return -1.0;
    }
    return t.seconds();
}

double scanOnTheDays(RunningApp&)
{
    return scanInto(counterSaleScreen());
}

// The sale's document object adding a line by barcode, as the scan's Enter does, on a sale of its own.
double addByBarcodeOnTheDays(RunningApp&)
{
    SalesContainerViewController* screen = counterSaleScreen();
    if (!screen || !screen->tranObject() || !screen->tranObject()->dt())
        return -1.0;
    TransactionsObject sale;
    if (!sale.createTransactionWithDocCode(screen->tranObject()->dt()->doccode()))
        return -1.0;
    double seconds = 0;
    bool added = true;
    for (int line = 0; line < 10 && added; ++line) {
        const QString code = anyCounterBarcode();
        SampleClock t;
        added = bool(sale.addItemWithBarcode(code));
        seconds += t.seconds();
    }
    sale.deleteTransactionWithError(nullptr);
    return added ? seconds / 10 : -1.0;
}

// The payment button of a sale with lines, until the payment screen shows; back to the sale untimed.
double paymentScreenTimed(SalesContainerViewController* screen)
{
    SampleClock t;
    screen->didPaymentButtonTapped();
    const bool shown = waitFor([screen] {
        auto* payment = dynamic_cast<QWidget*>(screen->salesPaymentScreen());
        return payment && payment->isVisible();
    }, 30000);
    QCoreApplication::processEvents();
    const double s = t.seconds();
    dismissAll();
    return shown ? s : -1.0;
}

double paymentScreenOnTheDays(RunningApp& app)
{
    SalesContainerViewController* screen = counterSaleScreen();
    if (!screen || (screen->tranObject()->totalTransactionItems() == 0 && scanOnTheDays(app) < 0))
        return -1.0;
    return paymentScreenTimed(screen);
}

// The counter on a shop with its days of sales (their lines in the database): what a scan, an add by
// barcode and the payment screen's opening cost there is what the gate compares with the base.
void BM_ScanOnTheDaysAgainstReference(benchmark::State& state)
{
    // A scan is a few milliseconds: five a sample.
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(), onTheDays("scan", scanOnTheDays, 5));
}

void BM_AddByBarcodeOnTheDaysAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(), onTheDays("add-by-barcode", addByBarcodeOnTheDays, 3));
}

void BM_PaymentScreenOnTheDaysAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 8, 3, ReferenceWorkload::side(), onTheDays("payment-screen", paymentScreenOnTheDays, 3));
}

// The counter on a week and on the days (a year by default), interleaved in one run: a scan, the payment
// screen's opening and the finish (Done on the payment screen until the completion page shows: the sale
// numbered and written), each on a sale screen of the side's running application. The days' time over the
// week's is how the path grows with the shop's history; the gate compares that growth with the base's.
QPointer<SalesContainerViewController> counterScreenOfSide;

SalesContainerViewController* sideSaleScreen()
{
    SalesContainerViewController* screen = counterScreenOfSide;
    if (screen && screen->tranObject() && screen->tranObject()->totalTransactionItems() >= 20)
        screen->discardChangesWithAlert(false);
    return screen;
}

PairedSide counterSide(int days, const char* path, std::function<double(SalesContainerViewController*)> once)
{
    return namedPath(path, {[days] {
                                endPairedApp();
                                auto app = std::make_unique<RunningApp>();
                                if (app->launch(folderOf(days)) >= 0 && app->loginAndSettle()
                                    && GlobalsRetail::hasValidPosTranMaster()
                                    && waitFor([] { return BackgroundWork::outstanding() == 0; }, 60000)) {
                                    counterScreenOfSide = openSaleScreen(*app);
                                    pairedApp() = std::move(app);
                                }
                            },
                            [once] { return once(sideSaleScreen()); }});
}

double paymentScreenOnce(SalesContainerViewController* screen)
{
    if (!screen || (screen->tranObject()->totalTransactionItems() == 0 && scanInto(screen) < 0))
        return -1.0;
    return paymentScreenTimed(screen);
}

// Three lines scanned and the payment screen opened (untimed), then Done until the completion page shows;
// back to a new sale untimed (what the completion asks, a printer or the e-invoice's wait, answered by Escape).
double finishOnce(SalesContainerViewController* screen)
{
    if (!screen)
        return -1.0;
    for (int line = 0; line < 3; ++line) {
        if (scanInto(screen) < 0)
            return -1.0;
    }
    screen->didPaymentButtonTapped();
    SalesPaymentViewController* payment = nullptr;
    if (!waitFor([&] {
            payment = dynamic_cast<SalesPaymentViewController*>(screen->salesPaymentScreen());
            return payment && payment->isVisible() && payment->doneButton()->isEnabled();
        }, 30000)) {
        dismissAll();
        return -1.0;
    }
    SampleClock t;
    payment->doneButton()->click();
    SalesCompletionViewController* completion = nullptr;
    const bool shown = waitFor([&] { return (completion = Taps::shown<SalesCompletionViewController>()) != nullptr; }, 30000);
    QCoreApplication::processEvents();
    const double s = t.seconds();
    const bool left = shown && waitFor([completion] {
        if (Taps::topSheet() != completion->topContainerViewController())
            Taps::pressKey(Qt::Key_Escape);
        return completion->doneButton()->isEnabled() && Taps::topSheet() == completion->topContainerViewController();
    }, 30000);
    if (left)
        completion->doneButton()->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!left)
        dismissAll();
    return left ? s : -1.0;
}

void BM_ScanWeekAgainstDaysPaired(benchmark::State& state)
{
    runPairedRatio(state, 6, 3, counterSide(Week, "scan", scanInto), counterSide(Days, "scan", scanInto));
    endPairedApp();
}

void BM_PaymentScreenWeekAgainstDaysPaired(benchmark::State& state)
{
    runPairedRatio(state, 6, 3, counterSide(Week, "payment-screen", paymentScreenOnce),
                   counterSide(Days, "payment-screen", paymentScreenOnce));
    endPairedApp();
}

void BM_FinishWeekAgainstDaysPaired(benchmark::State& state)
{
    runPairedRatio(state, 6, 3, counterSide(Week, "finish", finishOnce), counterSide(Days, "finish", finishOnce));
    endPairedApp();
}

double largest(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

#define CASHIER_BENCH(fn) \
    BENCHMARK(fn)->Arg(Week)->Arg(Days)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true) \
        ->ComputeStatistics("max", largest)->Unit(benchmark::kMillisecond)

CASHIER_BENCH(BM_LaunchToLogin);
BENCHMARK(BM_LaunchToLoginPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftSumsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
CASHIER_BENCH(BM_SalesHistoryToday);
CASHIER_BENCH(BM_StoreTransactionsToday);
CASHIER_BENCH(BM_ItemSearchFirstKey);
CASHIER_BENCH(BM_ItemSearchLaterKey);
CASHIER_BENCH(BM_CustomerSearchFirstLetter);
CASHIER_BENCH(BM_ShiftSums);
BENCHMARK(BM_SalesHistoryAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreTransactionsAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemSearchLaterKeyAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomerSearchFirstLetterAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftSumsAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemSearchFirstKeyAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOnTheDaysAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddByBarcodeOnTheDaysAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentScreenOnTheDaysAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWeekAgainstDaysPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentScreenWeekAgainstDaysPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishWeekAgainstDaysPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string run(const char* name, int days, const char* stat = "median")
{
    return std::string(name) + "/" + std::to_string(days) + "/iterations:1/repeats:5/manual_time_" + stat;
}

std::vector<BenchGoal> goals()
{
    std::vector<BenchGoal> g;
    // Each run's ratio to the week's printed; the ratio goals are paired.
    for (const char* name : {"BM_LaunchToLogin", "BM_SalesHistoryToday", "BM_StoreTransactionsToday", "BM_ItemSearchFirstKey",
                             "BM_ItemSearchLaterKey", "BM_CustomerSearchFirstLetter", "BM_ShiftSums"})
        g.push_back(ratioReported(run(name, Days), run(name, Week)));
    g.push_back(pairedRatioAtMost("BM_LaunchToLoginPaired/iterations:1", 1.3));
    g.push_back(pairedRatioAtMost("BM_ShiftSumsPaired/iterations:1", 1.5));
    // Each screen on the days, in reference workloads (printed; the gate judges the screen's own time).
    g.push_back(pairedRatioReported("BM_SalesHistoryAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_StoreTransactionsAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_ItemSearchFirstKeyAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_ItemSearchLaterKeyAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_CustomerSearchFirstLetterAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_ShiftSumsAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_ScanOnTheDaysAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_AddByBarcodeOnTheDaysAgainstReference/iterations:1"));
    g.push_back(pairedRatioReported("BM_PaymentScreenOnTheDaysAgainstReference/iterations:1"));
    // The counter's growth from a week to the days (printed; the gate judges it against the base's).
    g.push_back(pairedRatioReported("BM_ScanWeekAgainstDaysPaired/iterations:1"));
    g.push_back(pairedRatioReported("BM_PaymentScreenWeekAgainstDaysPaired/iterations:1"));
    g.push_back(pairedRatioReported("BM_FinishWeekAgainstDaysPaired/iterations:1"));
    // Memory added: the largest of the repetitions (the first opening adds the most).
    for (const char* name : {"BM_SalesHistoryToday", "BM_StoreTransactionsToday"})
        g.push_back(counterAtMost(run(name, Days, "max"), "MB_added", 150));
    return g;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool filtered = benchFiltered(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(goals(), filtered);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    endPairedApp();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
