// A scan at the counter while a catalogue update's 200,000 items wait for the word index (the index's fill
// after a packet that changed descriptions or barcodes, or the first start after an update): the scanner's
// burst of key presses and its Enter typed into the sale screen's item search, until its row shows, against
// the same scan on the settled catalogue (queued / settled <= 1.5, the two timed interleaved on one till:
// support/PairedRatio.h). While the queue waits, the index takes it in on its pool thread, as it does in
// the application.
#include "support/GuiTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SaleScreen.h"
#include "support/TempDatabase.h"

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

QString barcodeOf(int i)
{
    return QStringLiteral("52%1").arg(i, 10, 10, QLatin1Char('0'));
}

// The time a key was typed, as a keyboard stamps it.
quint64 typingStamp()
{
    QElapsedTimer now;
    now.start();
    return quint64(std::max<qint64>(now.msecsSinceReference(), 1));
}

struct QueueTill {
    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;
    std::unique_ptr<SalesContainerViewController> screen;
    std::shared_ptr<Attendance> attendance;
    int linesOnScreen = 0;

    QueueTill()
    {
        GuiTestApplication::ensure();
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        SalesMenuListMethods::forgetCaches();
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
        globals = std::make_unique<GlobalsRetail>();
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
        db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Store', '00001', '')");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                "handwritten, mydata_cancel_doc_success) VALUES ('ALP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0, 0)");
        db.exec("INSERT INTO document_setup (store, doccode_sales) VALUES ('S1', 'ALP')");
        db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
        db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
                "VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, '2026-12-14 08:00:00.000', 1, 0)");
        db.exec("INSERT INTO iuser (code, descr, type, cashier) VALUES ('U1', 'Cashier', 2, 1)");
        db.exec("INSERT INTO attendance (map, pda, attid, type, store, iuser, start) VALUES (1, 'PDA1', 1, 2, 'S1', 'U1', ?)",
                {QDateTime::currentDateTime().addSecs(-3600)});
        auto& sql = DatabaseConnection::forCurrentThread().database();
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES (?, ?, ?, 1, ?)");
        for (int i = 0; i < kItems; ++i) {
            q.bindValue(0, QStringLiteral("I%1").arg(i));
            q.bindValue(1, QStringLiteral("Είδος %1 κούπα").arg(i));
            q.bindValue(2, barcodeOf(i));
            q.bindValue(3, 0.5 + (i % 997) / 10.0);
            q.exec();
        }
        sql.commit();
        ItemSearchCatalogue::indexAllQueued();
        attendance = Attendance::initWithDefaultValues();
        attendance->setIuser(QStringLiteral("U1"));
        attendance->setStore(QStringLiteral("S1"));
        GlobalsDelegateObject::applyLoginAttendance(attendance, true);
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")));
        screen = std::make_unique<SalesContainerViewController>();
        openAsItsTileDoes(screen.get());
        GuiTestApplication::processEvents();
    }
    ~QueueTill()
    {
        SearchCatalogues::shared().forgetAll();
        screen.reset();
        GlobalsRetail::applyPosTranMaster(nullptr);
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        globals.reset();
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
        const QString code = barcodeOf(int(QRandomGenerator::global()->bounded(kItems)));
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
    return {[&till, queued] { till.queueAll(queued); }, perRunOf(5, [&till] { return till.scan(); })};
}

// The settled catalogue (A) against every item queued for the index (B), interleaved on one till.
void BM_ScanWhileTheIndexFillsPaired(benchmark::State& state)
{
    QueueTill till;
    runPairedRatio(state, 12, 4, queueSide(till, false), queueSide(till, true));
}
BENCHMARK(BM_ScanWhileTheIndexFillsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_ScanWhileTheIndexFillsPaired/iterations:1", 1.5))
