// Opening a document's details: the header and its 10 lines loaded into the document object, the related
// documents, the payment rows with their descriptions, the e-invoicing trace, and the main and detail rows
// built, over 10,000 and 1,000,000 finished documents (10 lines each for the measured one, 2 for the rest).
// The lookups go by key, so the time must not depend on the table's size (ratio 1,000,000 / 10,000 <= 1.5),
// and at 1,000,000 it is timed beside the reference workload (support/ReferenceWorkload.h, printed). The generated databases are kept in the benchmarks' data folder (details_bench_<n>.sqlite).
#include "support/CoreTestApplication.h"
#include "support/HistoryBenchData.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"

#include "core/DateTimeMethods.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"
#include "records/Dt.h"
#include "retail/history/RetailTransactionsObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// Builds a synthetic sales history of a given size and times loading one fixed document out of it.
// Each benchmark first goes through detailsOpen, which makes the database of the wanted size
// current and hands over detailsFill to generate its rows. openDocumentDetails then reads the
// measured document through the same record classes and checks that it came back whole. The shared
// state is the current thread's database connection and the model cache, so the database has to be
// opened before a details load. An incomplete load is reported as a failure and its time is not
// used.
constexpr qint64 detailsMeasuredMap = 1000000 + 4321;

// Inserts the master rows that the generated documents refer to by code: store S1, document type
// ALP, both customers, cashier U1, payways 01 and 10, payment type SC and item X. A code changed
// here must also change in the statements and bound values of detailsFill.
void detailsSetup()
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    QSqlQuery q(sql);
    for (const char* s : {
             "INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES "
             "('S1', 'Main', '00001', 'DEMO')",
             "INSERT INTO document_setup (store, doccode_sales, doccode_return, doccode_invoice, doccode_order) "
             "VALUES ('S1', 'ALP', 'PEP', 'TPY', 'PAR')",
             "INSERT INTO document (code, descr, type, is_opposite, payway_doctype) VALUES ('ALP', 'Receipt', 3, 0, 'SC'), "
             "('PEP', 'Return', 3, 1, 'SC')",
             "INSERT INTO customer (code, fname, lname) VALUES ('00001', '', 'Retail'), ('C0001', 'Maria', 'K')",
             "INSERT INTO iuser (code, descr) VALUES ('U1', 'Cashier')",
             "INSERT INTO payway (code, descr, type) VALUES ('01', 'Cash', 1), ('10', 'Card', 2)",
             "INSERT INTO payway_doctype (code, descr, sign) VALUES ('SC', 'Sale payment', 1)",
             "INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)",
             "INSERT INTO item (code, descr, vat_category, price) VALUES ('X', 'Olive oil', 1, 6.20)",
             "INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
             "VALUES ('DEMO', 2, 'ALP', 'PEP')",
         })
        q.exec(QString::fromLatin1(s));
}

// Generates documents with consecutive maps from 1000000, everything derived from the index i, so
// equal sizes give equal data. The count must exceed 4321, or the measured document does not exist
// and openDocumentDetails returns false.
void detailsFill(int documents)
{
    detailsSetup();
    auto& sql = DatabaseConnection::forCurrentThread().database();
    // One transaction spans all the generated rows; otherwise SQLite would commit each insert
    // separately, which is far slower at a million documents.
    sql.transaction();
    QSqlQuery dt(sql), pt(sql), analysis(sql), ct(sql), trace(sql), relative(sql);
    dt.prepare("INSERT INTO dt (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, canceled, "
               "printed, cash_register, map_tran_pos) VALUES (?, 'PDA1', 'S1', 'U1', 'ALP', ?, ?, ?, ?, 1, 0, 1, 'CR1', 1)");
    pt.prepare("INSERT INTO pt (map, pda, line, store, item, qty, price, vat_category, vat, linevalue) "
               "VALUES (?, 'PDA1', ?, 'S1', 'X', 1, 6.20, 1, 24, 6.20)");
    analysis.prepare("INSERT INTO dt_values_analysis (map, pda, store, totalvalue, total_qty) VALUES (?, 'PDA1', 'S1', ?, ?)");
    ct.prepare("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
               "payway_doctype, payway, sign, value, map_tran_pos) VALUES (?, 'PDA1', ?, 'S1', 'CR1', 'U1', 1, ?, ?, 'SC', ?, 1, ?, 1)");
    trace.prepare("INSERT INTO mydata_document_trace (map, pda, status, canceled) VALUES (?, 'PDA1', ?, 0)");
    relative.prepare("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) VALUES (?, 'PDA1', ?, 'PDA1', 0)");
    const QDate first(2024, 1, 1);
    for (int i = 0; i < documents; ++i) {
        const qint64 map = 1000000 + i;
        // The measured document is i = 4321. Its 10 lines are what openDocumentDetails checks for,
        // so the two numbers must change together.
        const int lines = map == detailsMeasuredMap ? 10 : 2;
        // Spreads the documents over 700 days, between 08:00:00 and 17:59:59. For i = 4321 the day
        // offset is 121 and the seconds are 56173 % 36000 = 20173, giving 2024-05-01 13:36:13.
        const QString when = DateTimeMethods::getDateTimeStringFromDate(
            QDateTime(first.addDays(i % 700), QTime(8, 0)).addSecs((i * 13) % 36000));
        // Values are bound by position, so the calls must follow the order of the placeholders;
        // exec() starts the positions over for the next row.
        dt.addBindValue(map);
        dt.addBindValue(i % 5 == 0 ? QStringLiteral("C0001") : QStringLiteral("00001"));
        dt.addBindValue(when);
        dt.addBindValue(when);
        dt.addBindValue(i + 1);
        dt.exec();
        for (int line = 1; line <= lines; ++line) {
            pt.addBindValue(map);
            pt.addBindValue(line);
            pt.exec();
        }
        analysis.addBindValue(map);
        analysis.addBindValue(6.20 * lines);
        analysis.addBindValue(lines);
        analysis.exec();
        // Two payments, one per payway, each cover half the total: the measured document has 10
        // lines worth 62.00, paid as 31.00 and 31.00.
        for (int line = 1; line <= 2; ++line) {
            ct.addBindValue(map);
            ct.addBindValue(line);
            ct.addBindValue(when);
            ct.addBindValue(when);
            ct.addBindValue(line == 1 ? QStringLiteral("01") : QStringLiteral("10"));
            ct.addBindValue(3.10 * lines);
            ct.exec();
        }
        trace.addBindValue(map);
        trace.addBindValue(i % 20 == 7 ? -1 : 1);
        trace.exec();
        // The second condition links document 4320 to the measured one. The regular pattern would
        // not: 4320 % 33 is 30 and 4321 % 33 is 31, and without a link the check for relatives
        // would fail.
        if (i % 33 == 4 || map + 1 == detailsMeasuredMap) {
            relative.addBindValue(map);
            relative.addBindValue(map + 1);
            relative.exec();
        }
    }
    sql.commit();
    // Gathers the statistics SQLite's planner uses to choose indexes, after the commit so that
    // they cover the full tables.
    QSqlQuery(sql).exec(QStringLiteral("ANALYZE"));
}

// The document count is part of the file name, so each size has a database of its own.
void detailsOpen(int documents)
{
    HistoryBenchData::benchSession();
    HistoryBenchData::benchOpenKept(QStringLiteral("details_bench_%1.sqlite").arg(documents),
                                    [documents] { detailsFill(documents); });
}

// What the details screen does on its first appearance, without drawing; false when the measured document
// was not found whole.
bool openDocumentDetails()
{
    // Drops the cached models first, so that a run does not profit from what the previous one
    // loaded.
    PersistentRecord::uncacheAllModels();
    RetailTransactionsObject row;
    row.map = detailsMeasuredMap;
    row.pda = QStringLiteral("PDA1");
    const auto dt = Dt::loadWithMapAndPda(row.map, row.pda);
    auto tran = std::make_shared<SalesTransactionObject>();
    Error error;
    // The order matters: dt is tested before it is used, and the lines are counted only after a
    // successful load.
    if (!dt || !tran->loadTransaction(dt, &error) || tran->ptModelsArray().size() != 10)
        return false;
    row.addDtToObject(dt->copy());
    const auto relatives = row.relativesRetailObjectsArray();
    const auto payments = Ct::fetchCtWithDescriptionsForDtMapAndPda(dt->map(), dt->pda()).value();
    const auto trace = MyDataDocumentTrace::initWithMapAndPda(dt->map(), dt->pda()).value();
    if (relatives.isEmpty() || payments.size() != 2 || !trace)
        return false;
    // These results are not needed here; DoNotOptimize keeps the compiler from discarding them.
    benchmark::DoNotOptimize(dt->customerModel());
    benchmark::DoNotOptimize(tran->isCancelationActive());
    for (const auto& ct : payments)
        benchmark::DoNotOptimize(ct->paywayDescr());
    return true;
}

// The database is opened before the loop, so generating or opening it stays outside the measured
// time.
void BM_OpenDocumentDetails(benchmark::State& state)
{
    detailsOpen(int(state.range(0)));
    for (auto _ : state) {
        if (!openDocumentDetails()) {
            state.SkipWithError("expected the measured document with its 10 lines, relatives, two payments and a trace");
            break;
        }
    }
}

// The first function switches the connection to this side's database, needed because both sides
// share the thread's connection. It runs outside the timer, which covers only the second function;
// there -1.0 stands for a failed load.
PairedSide detailsSide(int documents)
{
    return {[documents] { detailsOpen(documents); },
            [] {
                QElapsedTimer t;
                t.start();
                // The condition is evaluated first, so the elapsed time is read once the whole
                // load has finished.
                return openDocumentDetails() ? double(t.nsecsElapsed()) / 1e9 : -1.0;
            }};
}

// 10,000 (A) against 1,000,000 (B), interleaved.
void BM_OpenDocumentDetailsPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, detailsSide(10000), detailsSide(1000000));
}
BENCHMARK(BM_OpenDocumentDetailsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// The details at 1,000,000 (B) against the reference workload (A), interleaved.
void BM_OpenDocumentDetailsAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, ReferenceWorkload::side(), namedPath("document-details", detailsSide(1000000), 10));
}
BENCHMARK(BM_OpenDocumentDetailsAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs the benchmark five times per size and prints only the aggregates, such as mean and median,
// not the single runs.
BENCHMARK(BM_OpenDocumentDetails)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

// The names must match the registered ones, including the "/iterations:1" that Iterations(1)
// appends. Only the size comparison has a limit.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_OpenDocumentDetailsPaired/iterations:1", 1.5),
                                 pairedRatioReported("BM_OpenDocumentDetailsAgainstReference/iterations:1"))
