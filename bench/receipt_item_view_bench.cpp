// The receipt screen offscreen at 1024x768 on free receipts of 50 and of 5,000 lines: a scan of an item
// already in the receipt (its row takes the new count) and of an item new to it (a row joins the list),
// each until the item view has laid out and painted again. The medians of both receipts are taken
// alternately in one run, so that they meet the same load, and their ratio 5,000 / 50 is reported.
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
#include "support/RatioReporter.h"
#include "support/SampleClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>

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

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

    // The scan as the item search hands it over, then the view laid out and painted; answers microseconds.
    double scan(const std::shared_ptr<Item>& item)
    {
        auto* items = screen->itemsViewController();
        // What the other screen left queued is not this one's.
        GuiTestApplication::processEvents();
        const SampleClock sampleClock;
        items->itemSearchViewControllerDidSelectItem(items->itemSearchViewController(), item);
        GuiTestApplication::processEvents();
        items->itemsTableView()->viewport()->repaint();
        return sampleClock.seconds() * 1e6;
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

void report(benchmark::State& state, const std::vector<double>& small, const std::vector<double>& large)
{
    const double s = median(small);
    const double l = median(large);
    state.counters["median50_us"] = s;
    state.counters["median5000_us"] = l;
    state.counters["ratio"] = s > 0 ? l / s : 0;
}

void BM_ViewAfterScanOfItemInReceipt(benchmark::State& state)
{
    Pair p;
    if (!p.ok) {
        state.SkipWithError("receipt screen failed to load");
        return;
    }
    // Items in the middle of each list.
    const auto smallItem = Item::fetchItemWithCode(viewItemCode(SmallMiddle));
    const auto largeItem = Item::fetchItemWithCode(viewItemCode(LargeMiddle));
    std::vector<double> small, large;
    for (auto _ : state) {
        small.push_back(p.small->scan(smallItem));
        large.push_back(p.large->scan(largeItem));
        state.SetIterationTime(large.back() / 1e6);
    }
    report(state, small, large);
}

void BM_ViewAfterScanOfNewItem(benchmark::State& state)
{
    Pair p;
    if (!p.ok) {
        state.SkipWithError("receipt screen failed to load");
        return;
    }
    // New items fall among the rows (the list is in item order), not only at its end.
    int next = 0;
    std::vector<double> small, large;
    for (auto _ : state) {
        if (next == NewItems) {
            state.SkipWithError("out of new items");
            break;
        }
        const auto a = Item::fetchItemWithCode(newItemCode(SmallMiddle, next));
        const auto b = Item::fetchItemWithCode(newItemCode(LargeMiddle, next++));
        small.push_back(p.small->scan(a));
        large.push_back(p.large->scan(b));
        state.SetIterationTime(large.back() / 1e6);
    }
    report(state, small, large);
}

} // namespace

BENCHMARK(BM_ViewAfterScanOfItemInReceipt)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewAfterScanOfNewItem)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(counterAtMost("BM_ViewAfterScanOfItemInReceipt/iterations:100/manual_time", "ratio", 1.5),
                                 counterAtMost("BM_ViewAfterScanOfNewItem/iterations:100/manual_time", "ratio", 1.5))
