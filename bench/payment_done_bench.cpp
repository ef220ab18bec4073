// Done on the payment screen of a 10-line sale with 3 payment rows, followed by the sale's finalisation,
// against finalising the same sale with the rows already handed over. Done writes nothing of its own, so the
// two should cost the same (ratio <= 1.15, the two timed interleaved on one till: support/PairedRatio.h).
#include "support/CoreTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SampleClock.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "records/Payway.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Till {
    Till()
    {
        CoreTestApplication::ensure();
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
        GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
        globals = std::make_unique<GlobalsRetail>();
        GlobalsDelegateObject::installGlobalsDelegate(globals.get());
        db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Store', '00001', '')");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
        db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
        for (int i = 0; i < 10; ++i)
            db.exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES (?, ?, ?, 1, ?)",
                    {QStringLiteral("I%1").arg(i), QStringLiteral("Item %1").arg(i), QStringLiteral("20%1").arg(i),
                     1.5 + i});
        db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                "handwritten, mydata_cancel_doc_success) VALUES ('RCP', 'Receipt', 3, 0, 0, 1, 0, 'PS', 0, 0)");
        db.exec("INSERT INTO document_setup (store, doccode_sales, doccode_invoice) VALUES ('S1', 'RCP', 'RCP')");
        db.exec("INSERT INTO payway (code, descr, type, active) VALUES ('01', 'Cash', 1, 1), ('02', 'Card', 2, 1), "
                "('30', 'Transfer', 4, 1)");
        db.exec("INSERT INTO payway_doctype (code, descr, sign, payway, payways_allowed, active) VALUES "
                "('PS', 'Sale payment', 1, '01', '01,02,30', 1)");
        db.exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
        db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'RCP', 0)");
        db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, "
                "has_sign) VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, "
                "'2026-12-14 08:00:00.000', 1, 0)");
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
    }

    std::shared_ptr<SalesTransactionObject> tenLineSale()
    {
        auto sale = std::make_shared<SalesTransactionObject>();
        sale->createTransactionWithDocCode(QStringLiteral("RCP"));
        for (int i = 0; i < 10; ++i)
            sale->addItemWithCode(QStringLiteral("I%1").arg(i), 1);
        return sale;
    }

    // Three rows covering the total, as the screen makes them: card 10, other 5, cash the rest.
    static QList<std::shared_ptr<Ct>> threeRows(const std::shared_ptr<SalesTransactionObject>& sale)
    {
        SalesPaymentRows rows;
        rows.setHeader(sale->dt());
        rows.setPaywayDoctype(QStringLiteral("PS"));
        rows.setTotalPayValue(sale->totalPayValueFromAllPtItems());
        rows.setRemainingValue(rows.totalPayValue());
        rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode(QStringLiteral("02")), 10);
        rows.checkBottomViewStatus();
        rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode(QStringLiteral("30")), 5);
        rows.checkBottomViewStatus();
        rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode(QStringLiteral("01")));
        rows.checkBottomViewStatus();
        return rows.rows();
    }

    TempDatabase db;
    std::unique_ptr<GlobalsRetail> globals;
};

Till& till()
{
    static Till instance;
    return instance;
}

// Done then the finalisation of a fresh sale, timed (the sale and its rows are made untimed); seconds,
// negative when either failed.
double doneThenFinalize()
{
    auto sale = till().tenLineSale();
    const auto rows = Till::threeRows(sale);
    const SampleClock sampleClock;
    Error error;
    bool ok = sale->applyCtModelsAndUpdateWithError(rows, false, &error);
    ok = ok && sale->finalizeTransactionWithError(&error);
    const double seconds = sampleClock.seconds();
    return ok ? seconds : -1;
}

// The finalisation of a fresh sale whose rows were handed over, timed; seconds, negative when it failed.
double finalizeWithRowsHandedOver()
{
    auto sale = till().tenLineSale();
    sale->setCtModelsArray(Till::threeRows(sale));
    const SampleClock sampleClock;
    const bool ok = sale->finalizeTransactionWithError(nullptr);
    const double seconds = sampleClock.seconds();
    return ok ? seconds : -1;
}

void timeEach(benchmark::State& state, double (*one)())
{
    for (auto _ : state) {
        const double seconds = one();
        if (seconds < 0) {
            state.SkipWithError("done or finalisation failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_DoneThenFinalize(benchmark::State& state)
{
    timeEach(state, doneThenFinalize);
}

void BM_FinalizeWithRowsHandedOver(benchmark::State& state)
{
    timeEach(state, finalizeWithRowsHandedOver);
}

// The rows handed over (A) against Done (B), interleaved on one till.
void BM_DoneAgainstFinalizePaired(benchmark::State& state)
{
    till();
    // A sample is ten sales (per sale): one finalisation is a single commit.
    runPairedRatio(state, 20, 3, {{}, perRunOf(10, finalizeWithRowsHandedOver)},
                   {{}, perRunOf(10, doneThenFinalize)});
}

BENCHMARK(BM_DoneThenFinalize)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FinalizeWithRowsHandedOver)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoneAgainstFinalizePaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_DoneAgainstFinalizePaired/iterations:1", 1.15))
