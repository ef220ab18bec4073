// Drawing a till receipt from its layout table to PDF: 30 lines on a 79 mm roll with the header and footer
// templates, three VAT rates and two payments (a thermal printer needs about a second for such a receipt,
// so the drawing must stay a small part of it; it is timed beside the reference workload:
// support/ReferenceWorkload.h), the same with 300 lines (ratio 300 / 30 <= 12:
// drawing grows with the lines and no faster), and ten vouchers as ten PDFs against one voucher (ratio <= 12:
// the header and footer are built once per table, so ten should cost about ten times one). Both ratios are
// timed interleaved (support/PairedRatio.h), each receipt in a database of its own.
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"
#include "support/SwitchDatabase.h"
#include "support/TempDatabase.h"

#include "core/Globals.h"
#include "print/PrintMethods.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "retail/print/PrintForm.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

QGuiApplication* layoutBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_print_layout";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return instance;
}

// A finished receipt of `lines` lines over three VAT rates, paid in cash and by card.
struct LayoutBenchDocument {
    TempDatabase db;
    std::shared_ptr<SalesTransactionObject> sale;
    std::shared_ptr<PrintForm> receiptForm;
    std::shared_ptr<PrintForm> voucherForm;

    explicit LayoutBenchDocument(int lines)
    {
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
        PersistentRecord::uncacheAllModels();
        Globals::sharedSingletonInstance().setStoreCode(QStringLiteral("S1"));
        db.exec("INSERT INTO company (code, descr, fulldescr, address, zip, city, phone1, afm, doy, freetext1) VALUES "
                "('CO1', 'Ταμείο Α.Ε.', 'Ταμείο Εμπορική Α.Ε.', 'Σταδίου 5', '10562', 'Αθήνα', '2101234567', "
                "'099999999', '1104', '<b>Καλή σας μέρα</b>')");
        db.exec("INSERT INTO doy (code, descr) VALUES ('1104', 'Δ΄ Αθηνών')");
        db.exec("INSERT INTO store (code, descr, company, def_customer) VALUES ('S1', 'Κεντρικό', 'CO1', '00001')");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Πελάτης', 'Λιανικής')");
        db.exec("INSERT INTO document (code, descr, type) VALUES ('RCP', 'Απόδειξη λιανικής', 3)");
        db.exec("INSERT INTO payway (code, descr, type) VALUES ('CASH', 'Μετρητά', 1), ('CARD', 'Κάρτα', 2)");
        db.exec("INSERT INTO print_form_setup (code, descr) VALUES ('HDR', 'Header'), ('FTR', 'Footer')");
        db.exec("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES "
                "('HDR', 1, '<b>Απόδειξη λιανικής</b>'), ('FTR', 1, 'Ευχαριστούμε για την προτίμηση')");
        db.exec("INSERT INTO print_form (code, descr, xib_name, header_code, header_logo, footer_code, type_of_paper) "
                "VALUES ('RCP79', 'Receipt', 'PrintReceipt', 'HDR', 'storeLogo', 'FTR', 1), "
                "('VCH', 'Voucher', 'PrintVoucher', 'HDR', NULL, 'FTR', 1)");
        db.exec("INSERT INTO dt (map, pda, store, doccode, seq, seq_nr, customer, curdate, insdate) VALUES "
                "(1, 'P1', 'S1', 'RCP', 'A', 42, '00001', '2026-12-15 10:00:00.000', '2026-12-15 10:00:00.000')");
        const double rates[] = {24, 13, 6};
        for (int i = 0; i < lines; ++i) {
            const double rate = rates[i % 3];
            db.exec("INSERT INTO pt (map, pda, line, store, item, qty, price, vat, linevalue, netvalue, vat_value) "
                    "VALUES (1, 'P1', ?, 'S1', ?, 2, 12.40, ?, 24.80, ?, ?)",
                    {i + 1, QStringLiteral("ITEM%1").arg(i), rate, 24.80 / (1 + rate / 100),
                     24.80 - 24.80 / (1 + rate / 100)});
        }
        for (double rate : rates)
            db.exec("INSERT INTO dt_vat_analysis (map, pda, vat_perc, store, netvalue, vatvalue, totalvalue) "
                    "VALUES (1, 'P1', ?, 'S1', 100, ?, ?)",
                    {rate, rate, 100 + rate});
        sale = std::make_shared<SalesTransactionObject>();
        Error error;
        sale->loadTransaction(Dt::loadWithMapAndPda(1, QStringLiteral("P1")), &error);
        QList<std::shared_ptr<Ct>> payments;
        for (const char* way : {"CASH", "CARD"}) {
            auto ct = Ct::create();
            ct->setPayway(QString::fromLatin1(way));
            ct->setValue(100.0);
            payments << ct;
        }
        sale->setCtModelsArray(payments);
        receiptForm = PrintForm::initWithCode(QStringLiteral("RCP79"));
        voucherForm = PrintForm::initWithCode(QStringLiteral("VCH"));
    }
};

const QSizeF kLayoutBenchRoll(79 * 96 / 25.4, 0);
const QVariantMap kLayoutBenchMargins{{QStringLiteral("leftMargin"), 10}, {QStringLiteral("rightMargin"), 10}};

// The receipt's lines as the table applies them.
QList<std::shared_ptr<PersistentRecord>> receiptItems(const LayoutBenchDocument& doc)
{
    QList<std::shared_ptr<PersistentRecord>> items;
    for (const auto& pt : doc.sale->ptModelsArray())
        items << pt;
    return items;
}

// One receipt drawn to PDF; answers whether it made one.
bool receiptPdf(const LayoutBenchDocument& doc, const QList<std::shared_ptr<PersistentRecord>>& items)
{
    // A new table each time, as each print job builds its own.
    PrintFormTableView table;
    table.loadWithTransactionObjectAndPrintFormForType(doc.sale.get(), doc.receiptForm, 0);
    table.applyItems(items);
    const QByteArray pdf = PrintMethods::getPdfDataFromView(table, kLayoutBenchRoll, kLayoutBenchMargins);
    benchmark::DoNotOptimize(pdf.size());
    return !pdf.isEmpty();
}

QList<std::shared_ptr<PersistentRecord>> vouchersOf(int count)
{
    QList<std::shared_ptr<PersistentRecord>> vouchers;
    for (int i = 0; i < count; ++i) {
        auto voucher = VoucherTran::create();
        voucher->setCode2(QStringLiteral("VC-2026-%1").arg(i, 6, 10, QLatin1Char('0')));
        voucher->setType_of_calc(1);
        voucher->setValue(20.0);
        vouchers << voucher;
    }
    return vouchers;
}

// The vouchers drawn as a PDF each from one table; answers whether each made one.
bool voucherPdfs(const LayoutBenchDocument& doc, const QList<std::shared_ptr<PersistentRecord>>& vouchers)
{
    PrintFormTableView table;
    table.loadWithTransactionObjectAndPrintFormForType(doc.sale.get(), doc.voucherForm, 2);
    bool each = true;
    for (const auto& voucher : vouchers) {
        table.applyItems({voucher});
        const QByteArray pdf = PrintMethods::getPdfDataFromView(table, kLayoutBenchRoll, {});
        benchmark::DoNotOptimize(pdf.size());
        each = each && !pdf.isEmpty();
    }
    return each;
}

void receiptToPdf(benchmark::State& state, int lines)
{
    layoutBenchApp();
    LayoutBenchDocument doc(lines);
    const auto items = receiptItems(doc);
    if (items.size() != lines) {
        state.SkipWithError("the lines were not read");
        return;
    }
    for (auto _ : state)
        receiptPdf(doc, items);
}

void vouchersToPdfs(benchmark::State& state, int count)
{
    layoutBenchApp();
    LayoutBenchDocument doc(1);
    const auto vouchers = vouchersOf(count);
    for (auto _ : state)
        voucherPdfs(doc, vouchers);
}

void BM_Receipt30Lines(benchmark::State& state)
{
    receiptToPdf(state, 30);
}

void BM_Receipt300Lines(benchmark::State& state)
{
    receiptToPdf(state, 300);
}

void BM_OneVoucher(benchmark::State& state)
{
    vouchersToPdfs(state, 1);
}

void BM_TenVouchers(benchmark::State& state)
{
    vouchersToPdfs(state, 10);
}

// Seconds `draw` took; negative when it failed.
double secondsOf(const std::function<bool()>& draw)
{
    QElapsedTimer timer;
    timer.start();
    return draw() ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
}

// A receipt of `lines` lines in a database of its own; a sample is one receipt.
PairedSide receiptSide(int lines)
{
    const auto doc = std::make_shared<LayoutBenchDocument>(lines);
    const auto items = receiptItems(*doc);
    return {[doc] {
                qputenv("TAMEIO_DATA_DIR", doc->db.dir().toUtf8());
                switchDatabaseTo(doc->db.path());
            },
            [doc, items, lines] {
                if (items.size() != lines) // the lines were not read
                    return -1.0;
                return secondsOf([&] { return receiptPdf(*doc, items); });
            }};
}

// 30 lines (A) against 300 (B), interleaved.
void BM_Receipt300Against30LinesPaired(benchmark::State& state)
{
    layoutBenchApp();
    runPairedRatio(state, 12, 3, receiptSide(30), receiptSide(300));
}

// One voucher (A) against ten (B), interleaved on one document.
void BM_TenAgainstOneVoucherPaired(benchmark::State& state)
{
    layoutBenchApp();
    const auto doc = std::make_shared<LayoutBenchDocument>(1);
    const auto side = [doc](int count) {
        return PairedSide{{}, [doc, vouchers = vouchersOf(count)] {
                              return secondsOf([&] { return voucherPdfs(*doc, vouchers); });
                          }};
    };
    runPairedRatio(state, 12, 3, side(1), side(10));
}

// A receipt of 30 lines (B) against the reference workload (A), interleaved.
void BM_Receipt30LinesAgainstReference(benchmark::State& state)
{
    layoutBenchApp();
    runPairedRatio(state, 12, 3, ReferenceWorkload::side(), namedPath("receipt-30-lines", receiptSide(30)));
}

BENCHMARK(BM_Receipt30LinesAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Receipt30Lines)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Receipt300Lines)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OneVoucher)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TenVouchers)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Receipt300Against30LinesPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenAgainstOneVoucherPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_Receipt300Against30LinesPaired/iterations:1", 12),
                                 pairedRatioAtMost("BM_TenAgainstOneVoucherPaired/iterations:1", 12),
                                 pairedRatioReported("BM_Receipt30LinesAgainstReference/iterations:1"))
