// Typing a 25-character address into the e-mail field of the completion screen, for a 200-line receipt
// against a 2-line one. Each keystroke only checks the address and asks whether the receipt can make a PDF;
// it never draws the receipt, so the two should cost the same (ratio <= 1.2, the two timed interleaved:
// support/PairedRatio.h).
#include "support/GuiTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SampleClock.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct CompletionTill {
    CompletionTill()
    {
        GuiTestApplication::ensure();
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
        globals = std::make_unique<GlobalsRetail>();
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
        db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Store', '00001', '')");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        for (int i = 0; i < 200; ++i)
            db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES (?, ?, ?, 1, ?)",
                    {QStringLiteral("I%1").arg(i), QStringLiteral("Item number %1").arg(i),
                     QStringLiteral("20%1").arg(i, 6, 10, QLatin1Char('0')), 1.5 + i});
        db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                "handwritten, mydata_cancel_doc_success) VALUES ('RCP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0, 0)");
        db.exec("INSERT INTO document_setup (store, doccode_sales, doccode_invoice) VALUES ('S1', 'RCP', 'RCP')");
        db.exec("INSERT INTO payway_doctype (code, descr, sign) VALUES ('PS', 'Sale payment', 1)");
        db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
        db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'RCP', 0)");
        db.exec("INSERT INTO print_form (code, descr, xib_name, type_of_paper) VALUES ('RCP79', 'Receipt', 'PrintReceipt', 1)");
        db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, print_form, print_way) VALUES "
                "('S1', 'CR1', 'RCP', 'RCP79', 0)");
        db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, "
                "has_sign) VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, "
                "'2026-12-14 08:00:00.000', 1, 0)");
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
    }

    std::shared_ptr<SalesTransactionObject> finishedSale(int lines)
    {
        auto sale = std::make_shared<SalesTransactionObject>();
        sale->createTransactionWithDocCode(QStringLiteral("RCP"));
        for (int i = 0; i < lines; ++i)
            sale->addItemWithCode(QStringLiteral("I%1").arg(i), 1);
        sale->finalizeTransactionWithError(nullptr);
        return sale;
    }

    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;
};

CompletionTill& completionTill()
{
    static CompletionTill instance;
    return instance;
}

const QString kAddress = QStringLiteral("maria.konstantinou@shop.gr").left(25);

// The completion screen of a finished receipt of `lines` lines, shown; nullptr when the receipt makes no PDF.
std::unique_ptr<SalesCompletionViewController> completionOfReceipt(int lines)
{
    auto sale = completionTill().finishedSale(lines);
    std::unique_ptr<SalesCompletionViewController> screen(newFromXib<SalesCompletionViewController>());
    screen->loadWithTransactionObjectAndChanges(sale, 0.0);
    screen->resize(1024, 768);
    screen->show();
    QCoreApplication::processEvents();
    if (!screen->receiptCanMakePdf())
        return nullptr;
    return screen;
}

// The address typed into an emptied field; seconds.
double typeAddress(SalesCompletionViewController* screen)
{
    screen->emailTextField()->clear();
    const SampleClock sampleClock;
    QTest::keyClicks(screen->emailTextField(), kAddress);
    return sampleClock.seconds();
}

void typeAddressIntoReceiptOf(benchmark::State& state, int lines)
{
    const auto screen = completionOfReceipt(lines);
    if (!screen) {
        state.SkipWithError("the receipt makes no PDF");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(typeAddress(screen.get()));
}

void BM_TypeAddress200Lines(benchmark::State& state)
{
    typeAddressIntoReceiptOf(state, 200);
}

void BM_TypeAddress2Lines(benchmark::State& state)
{
    typeAddressIntoReceiptOf(state, 2);
}

// A sample is the address typed ten times (per address), so that one keystroke held up by the scheduler
// weighs little; the side's screen is shown in front while it is typed into.
PairedSide typingSide(const std::shared_ptr<SalesCompletionViewController>& screen)
{
    return {[screen] { screen->raise(); },
            perRunOf(10, [screen] { return typeAddress(screen.get()); })};
}

// A 2-line receipt (A) against a 200-line one (B), interleaved, each on a screen of its own.
void BM_TypeAddress200Against2LinesPaired(benchmark::State& state)
{
    const std::shared_ptr<SalesCompletionViewController> few = completionOfReceipt(2);
    const std::shared_ptr<SalesCompletionViewController> many = completionOfReceipt(200);
    if (!few || !many) {
        state.SkipWithError("the receipt makes no PDF");
        return;
    }
    runPairedRatio(state, 30, 5, typingSide(few), typingSide(many));
}

BENCHMARK(BM_TypeAddress200Lines)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAddress2Lines)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeAddress200Against2LinesPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_TypeAddress200Against2LinesPaired/iterations:1", 1.2))
