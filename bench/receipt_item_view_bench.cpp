// The receipt screen offscreen at 1024x768 on free receipts of 50 (A) and of 5,000 lines (B): a scan of an
// item already in the receipt (its row takes the new count) and of an item new to it (a row joins the list),
// each until the item view has laid out and painted again. Both receipts are scanned in interleaved blocks in
// one run and each side is the median of its blocks: every scan commits, and under another program's writes
// a commit's sync now and then takes tens of milliseconds, which moved a mean of the scans five-fold from one
// process to the next.
#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "records/Item.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include "support/PairedRatio.h"
#include "support/SampleClock.h"

#include <benchmark/benchmark.h>


namespace {

constexpr int ReceiptItems = 5050;
constexpr int NewItems = 400;
constexpr int SmallMiddle = 25;
constexpr int LargeMiddle = 50 + 2500;

QString viewItemCode(int i)
{
    return QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0'));
}

// An item code that sorts just after `after`'s: a new item lands in the middle of the list.
QString newItemCode(int after, int k)
{
    return viewItemCode(after) + QStringLiteral("N%1").arg(k, 4, 10, QLatin1Char('0'));
}

struct Store {
    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;

    Store()
    {
        GuiTestApplication::ensure();
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
        globals = std::make_unique<GlobalsRetail>();
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
        db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario, receipt_policy_scenario) "
                "VALUES ('S1', 'Store', '00001', '', 'SC')");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
        db.exec("INSERT INTO iuser (code, descr) VALUES ('U1', 'Cashier')");
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
        db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
                "VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, '2026-12-14 08:00:00.000', 1, 0)");
        db.exec("INSERT INTO receipt_policy_scenario (code, descr, policies) VALUES ('SC', 'Main', 'FREE')");
        db.exec("INSERT INTO receipt_policy (code, descr, type, merge_qty) VALUES ('FREE', 'Free', 2, 0)");
        ReceiptPolicy::uncacheClassModelDictionary();
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
        auto& sql = DatabaseConnection::forCurrentThread().database();
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare("INSERT INTO item (code, descr, vat_category, price) VALUES (?, ?, 1, 1)");
        QStringList codes;
        for (int i = 0; i < ReceiptItems; ++i)
            codes << viewItemCode(i);
        for (int k = 0; k < NewItems; ++k)
            codes << newItemCode(SmallMiddle, k) << newItemCode(LargeMiddle, k);
        for (const QString& code : codes) {
            q.bindValue(0, code);
            q.bindValue(1, QStringLiteral("Είδος %1").arg(code));
            q.exec();
        }
        sql.commit();
    }
    ~Store()
    {
        GlobalsRetail::applyPosTranMaster(nullptr);
        ReceiptPolicy::uncacheClassModelDictionary();
        globals.reset();
    }

    // A free receipt (no boxes) of `lines` counted lines of items from `first` on, every other one.
    std::shared_ptr<ReceiptTranMaster> receipt(int lines, int first)
    {
        auto header = ReceiptTranMaster::initWithDefaultValues();
        header->setReceipt_policy(QStringLiteral("FREE"));
        header->setIuser(QStringLiteral("U1"));
        header->save();
        auto& sql = DatabaseConnection::forCurrentThread().database();
        sql.transaction();
        for (const char* table : {"receipt_tran_detail", "receipt_tran_detail2"}) {
            QSqlQuery q(sql);
            q.prepare(QStringLiteral("INSERT INTO %1 (map, pda, line, item, qty) VALUES (?, ?, ?, ?, 2)")
                          .arg(QLatin1String(table)));
            for (int i = 0; i < lines; ++i) {
                q.bindValue(0, *header->map());
                q.bindValue(1, header->pda());
                q.bindValue(2, i + 1);
                q.bindValue(3, viewItemCode(first + i));
                q.exec();
            }
        }
        sql.commit();
        return header;
    }
};

struct Screen {
    ReceiptTranDetailMethods engine;
    std::unique_ptr<ReceiptTranDetailViewController> screen;
    bool ok = false;

    explicit Screen(const std::shared_ptr<ReceiptTranMaster>& header)
    {
        QSignalSpy finished(&engine, &ReceiptTranDetailMethods::loadingFinished);
        engine.loadWithReceiptTranMaster(header);
        if (!finished.wait(60000))
            return;
        screen = std::make_unique<ReceiptTranDetailViewController>();
        screen->xlnDidConstruct();
        screen->resize(1024, 768);
        screen->loadWithReceiptTranDetailMethods(&engine);
        screen->show();
        GuiTestApplication::processEvents();
        ok = screen->itemsViewController()->itemsTableView()->numberOfRowsInSection(0) > 0;
    }

    // The scan as the item search hands it over, then the view laid out and painted; answers seconds.
    double scan(const std::shared_ptr<Item>& item)
    {
        auto* items = screen->itemsViewController();
        // What the other screen left queued is not this one's.
        GuiTestApplication::processEvents();
        const SampleClock sampleClock;
        items->itemSearchViewControllerDidSelectItem(items->itemSearchViewController(), item);
        GuiTestApplication::processEvents();
        items->itemsTableView()->viewport()->repaint();
        return sampleClock.seconds();
    }
};

struct Pair {
    Store store;
    std::unique_ptr<Screen> small;
    std::unique_ptr<Screen> large;
    bool ok = false;
    Pair()
    {
        small = std::make_unique<Screen>(store.receipt(50, 0));
        large = std::make_unique<Screen>(store.receipt(5000, 50));
        ok = small->ok && large->ok;
    }
};

constexpr int Pairs = 10;
constexpr int PerBlock = 10;

// The same item scanned again and again into each receipt (items in the middle of each list).
void BM_ViewAfterScanOfItemInReceiptPaired(benchmark::State& state)
{
    Pair p;
    if (!p.ok) {
        state.SkipWithError("receipt screen failed to load");
        return;
    }
    const auto smallItem = Item::fetchItemWithCode(viewItemCode(SmallMiddle));
    const auto largeItem = Item::fetchItemWithCode(viewItemCode(LargeMiddle));
    runPairedRatio(state, Pairs, PerBlock, {{}, [&p, &smallItem] { return p.small->scan(smallItem); }},
                   {{}, [&p, &largeItem] { return p.large->scan(largeItem); }});
}

// A new item per scan, falling among the rows (the list is in item order), not only at its end.
void BM_ViewAfterScanOfNewItemPaired(benchmark::State& state)
{
    Pair p;
    if (!p.ok) {
        state.SkipWithError("receipt screen failed to load");
        return;
    }
    const auto newItemScan = [&p](Screen* screen, int middle) {
        return PairedSide{{}, [screen, middle, next = 0]() mutable {
                              if (next == NewItems)
                                  return -1.0;
                              return screen->scan(Item::fetchItemWithCode(newItemCode(middle, next++)));
                          }};
    };
    runPairedRatio(state, Pairs, PerBlock, newItemScan(p.small.get(), SmallMiddle),
                   newItemScan(p.large.get(), LargeMiddle));
}

} // namespace

BENCHMARK(BM_ViewAfterScanOfItemInReceiptPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewAfterScanOfNewItemPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_ViewAfterScanOfItemInReceiptPaired/iterations:1", 1.5),
                                 pairedRatioAtMost("BM_ViewAfterScanOfNewItemPaired/iterations:1", 1.5))
