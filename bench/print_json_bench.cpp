// The print-server document of a receipt with header and footer templates, 300 lines against 30 (each in
// a database of its own), and the filling of a template of 200 column tags against one of 20. The ratios
// (each <= 12, both sides timed interleaved: support/PairedRatio.h) show that the document grows with its
// lines no faster than they do and that a template is scanned once (replaced text is never scanned again).
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SwitchDatabase.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/templates/PrintFormSetupDetail.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// The function-local statics make the first call build the one application object and later calls
// return it. Each benchmark calls this before it builds a receipt or a template.
QGuiApplication* jsonBenchApp()
{
    // QGuiApplication takes argc by reference and keeps using the argv strings, so both must live
    // as long as the application; as plain locals they would dangle once this function returned.
    static int argc = 1;
    static char name[] = "bench_print_json";
    static char* argv[] = {name, nullptr};
    // Qt picks its platform plugin while the application is constructed, so the variable has to be
    // set before that. A platform already chosen in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return instance;
}

// A finished receipt of `lines` lines in a fresh database, with its print form and templates.
std::shared_ptr<SalesTransactionObject> receiptWithLines(TempDatabase& db, int lines)
{
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    // Each receipt's database reuses the same codes (S1, C1, RCP, SRVR), so a model still cached
    // from an earlier database could be taken for one of this database.
    PersistentRecord::uncacheAllModels();
    db.exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES ('S1', 'Κέντρο', 'C1', '')");
    db.exec("INSERT INTO customer (code, fname, lname) VALUES ('C1', 'Μαρία', 'Παπαδοπούλου')");
    db.exec("INSERT INTO document (code, descr, type, is_opposite, tax_code, tax_sign) VALUES ('RCP', 'Απόδειξη', 3, 0, '173', 1)");
    db.exec("INSERT INTO item (code, descr, vat_category, price, brand) VALUES ('CF', 'Καφές 1/2 kg', 1, 12.40, 'Brand')");
    db.exec("INSERT INTO print_form (code, descr, datawindow_name, header_code, footer_code) VALUES "
            "('SRVR', 'Server receipt', 'd_receipt', 'HDR', 'FTR')");
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode, print_form, type_of_taxstring) VALUES "
            "('S1', 'CR1', 'RCP', 'SRVR', 2)");
    db.exec("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES "
            "('HDR', 1, '<column table=store; name=s>store.descr</column>'), "
            "('HDR', 2, 'No <column table=dt; name=nr>dt.seq_nr</column>'), "
            "('HDR', 3, 'Πελάτης: <column table=customer; name=c>customer.lname</column>'), "
            "('HDR', 4, '<column table=custom; name=title><b>ΑΠΟΔΕΙΞΗ</b></column>'), "
            "('FTR', 1, 'Ευχαριστούμε'), ('FTR', 2, '<tr><td><column name=nr>dt.seq_nr</column></td></tr>')");
    db.exec("INSERT INTO dt (map, pda, store, cash_register, doccode, seq, seq_nr, customer, curdate) VALUES "
            "(20240105101530, 'P01', 'S1', 'CR1', 'RCP', 'A', 125, 'C1', '2024-01-05 10:15:30.000')");
    // Line numbers start at 1 and set the rows apart, as all of them share one map and pda. Each
    // line has the same amounts, 10.00 net + 2.40 VAT = 12.40, so only the number of lines differs
    // between receipts.
    for (int i = 1; i <= lines; ++i)
        db.exec("INSERT INTO pt (map, pda, line, store, item, qty, price, vat, vat_category, linevalue, netvalue, "
                "vat_value) VALUES (20240105101530, 'P01', ?, 'S1', 'CF', 1, 12.40, 24, 1, 12.40, 10.00, 2.40)",
                {i});
    // The single VAT row sums up the lines: 30 lines give 300 net, 72 VAT and 372 in total.
    db.exec("INSERT INTO dt_vat_analysis (map, pda, vat_perc, store, netvalue, vatvalue, totalvalue) VALUES "
            "(20240105101530, 'P01', 24, 'S1', ?, ?, ?)",
            {10.0 * lines, 2.4 * lines, 12.4 * lines});
    // Store S1 and register CR1 are the pair that the document_print_setup row above is keyed by,
    // and they are set before the receipt is loaded.
    Globals::sharedSingletonInstance().setStoreCode(QStringLiteral("S1"));
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    auto sale = std::make_shared<SalesTransactionObject>();
    sale->loadTransaction(Dt::loadWithMapAndPda(20240105101530, QStringLiteral("P01")));
    return sale;
}

// A receipt of `lines` lines in a database of its own, and the print-server job of it.
struct ReceiptJsonJob {
    // Declared before the job so that it is destroyed after it: the database outlives the records
    // the job holds.
    TempDatabase db;
    PrintTranFormMethods::JsonJob job;

    explicit ReceiptJsonJob(int lines)
    {
        const auto sale = receiptWithLines(db, lines);
        const RecordList lineRecords(sale->ptModelsArray().cbegin(), sale->ptModelsArray().cend());
        // The form is looked up only after receiptWithLines has emptied the model cache and
        // inserted the SRVR row. The values fill the job by position, so they must follow the
        // order of its fields.
        job = {sale, 0, PrintForm::cachedPrintFormForCode(QStringLiteral("SRVR")), {}, lineRecords};
    }

    // Answers whether the document was made.
    bool json() const
    {
        Error error;
        const QByteArray data = PrintTranFormMethods::getJSONDataForJob(job, &error);
        benchmark::DoNotOptimize(data.size());
        return !error && !data.isEmpty();
    }
};

void receiptJson(benchmark::State& state, int lines)
{
    // The application and the receipt are made before the loop, so an iteration times the making
    // of the document and not the inserts or the loading.
    jsonBenchApp();
    const ReceiptJsonJob receipt(lines);
    for (auto _ : state)
        receipt.json();
}

void BM_ReceiptJson30Lines(benchmark::State& state)
{
    receiptJson(state, 30);
}

void BM_ReceiptJson300Lines(benchmark::State& state)
{
    receiptJson(state, 300);
}

// A sample is 10 documents, in the receipt's own database.
PairedSide receiptJsonSide(int lines)
{
    // Both functions below share ownership of the receipt, which keeps its database in place for
    // as long as the side exists.
    const auto receipt = std::make_shared<ReceiptJsonJob>(lines);
    // Building the other side points the data directory at that side's database, so this function
    // points the directory and the connection back at this receipt's own.
    return {[receipt] {
                qputenv("TAMEIO_DATA_DIR", receipt->db.dir().toUtf8());
                switchDatabaseTo(receipt->db.path());
            },
            [receipt] {
                QElapsedTimer timer;
                timer.start();
                for (int n = 0; n < 10; ++n) {
                    // A negative time marks a failed sample; without it, a document that failed
                    // early would count as a very fast one.
                    if (!receipt->json())
                        return -1.0;
                }
                return double(timer.nsecsElapsed()) / 1e9;
            }};
}

// 30 lines (A) against 300 (B), interleaved.
void BM_ReceiptJson300Against30LinesPaired(benchmark::State& state)
{
    jsonBenchApp();
    // The 12 here is not the limit on the ratio: receipt_item_view_bench.cpp passes its Pairs and
    // PerBlock in these two places. The limit is given with the goals at the end.
    runPairedRatio(state, 12, 5, receiptJsonSide(30), receiptJsonSide(300));
}

// A template of `tags` pairs of tags and what it fills them from.
struct TagsTemplate {
    QString html;
    TemplateModels models;
};

TagsTemplate tagsTemplate(int tags)
{
    auto dt = Dt::create();
    dt->setSeq_nr(125);
    auto customer = Customer::create();
    // The name itself holds a column tag. If filled-in text were scanned again, each customer tag
    // would bring one more tag to resolve.
    customer->setLname(QStringLiteral("Παπαδοπούλου <column>dt.seq_nr</column>"));
    QString html;
    // Each pass adds two tags, one for the customer and one for the dt, so 10 passes make 20 tags.
    // The number is i when odd and i + 1 when even (1, 1, 3, 3, 5, 5 ...), so each column name
    // appears twice when `tags` is even.
    for (int i = 0; i < tags; ++i)
        html += QStringLiteral("Γραμμή %1 <column table=customer; name=c%1>customer.lname</column> "
                               "<column table=dt; name=n%1>seq_nr</column><br>\n")
                    .arg(i % 2 ? i : i + 1);
    return {html, TemplateModels{customer, dt}};
}

void templateOfTags(benchmark::State& state, int tags)
{
    jsonBenchApp();
    const TagsTemplate t = tagsTemplate(tags);
    for (auto _ : state) {
        // A new dictionary for each filling, so that no columns gathered by the one before are
        // found in it.
        PrintFormSetupDetail::ColumnsDictionary columns;
        benchmark::DoNotOptimize(PrintFormSetupDetail::getHtmlStringFrom(t.html, t.models, &columns).size());
    }
}

// A sample is 50 fillings.
PairedSide tagsSide(int tags)
{
    // The template is built while the closure is created, outside the timer, and is shared by all
    // samples. The empty first member stands where receiptJsonSide switches databases.
    return {{}, [t = std::make_shared<TagsTemplate>(tagsTemplate(tags))] {
                QElapsedTimer timer;
                timer.start();
                for (int n = 0; n < 50; ++n) {
                    PrintFormSetupDetail::ColumnsDictionary columns;
                    benchmark::DoNotOptimize(PrintFormSetupDetail::getHtmlStringFrom(t->html, t->models, &columns).size());
                }
                return double(timer.nsecsElapsed()) / 1e9;
            }};
}

// 20 tags (A) against 200 (B), interleaved.
void BM_Template200Against20TagsPaired(benchmark::State& state)
{
    jsonBenchApp();
    // The arguments count pairs of tags: 10 pairs are 20 tags and 100 pairs are 200.
    runPairedRatio(state, 12, 5, tagsSide(10), tagsSide(100));
}

void BM_Template20Tags(benchmark::State& state)
{
    templateOfTags(state, 10);
}

void BM_Template200Tags(benchmark::State& state)
{
    templateOfTags(state, 100);
}

BENCHMARK(BM_ReceiptJson30Lines)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReceiptJson300Lines)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Template20Tags)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Template200Tags)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
// One iteration is enough, because runPairedRatio takes the repeated samples of both sides itself.
BENCHMARK(BM_Template200Against20TagsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptJson300Against30LinesPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Google Benchmark adds "/iterations:1" to the name because of Iterations(1), so a change to the
// registration above must be repeated in these names.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(
    pairedRatioAtMost("BM_ReceiptJson300Against30LinesPaired/iterations:1", 12),
    pairedRatioAtMost("BM_Template200Against20TagsPaired/iterations:1", 12))
