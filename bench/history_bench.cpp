// The history lists' fetch of one day: the sales history (the device's finished and parked sales, rows
// built and their texts read as the list reads them) and the store history (store documents, parked ones and
// cash movements), over 10,000 and 1,000,000 finished documents of two stores and two devices. The measured
// day holds the same 400 documents in both, so the day's indexes must keep the fetch from depending on the
// table's size (ratio 1,000,000 / 10,000 <= 1.5; median under 20 ms at 1,000,000).
// The generated databases are kept in the working folder (history_bench_<n>.sqlite) and reused.
#include "support/CoreTestApplication.h"
#include "support/RatioReporter.h"

#include "core/DateTimeMethods.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"
#include "retail/history/RetailTransactionsObject.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

const QDate benchDay(2026, 6, 15);
constexpr int benchDayDocuments = 400;

QString benchStamp(const QDate& day, int second)
{
    return DateTimeMethods::getDateTimeStringFromDate(QDateTime(day, QTime(8, 0)).addSecs(second % 36000));
}

void benchSetup()
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    QSqlQuery q(sql);
    for (const char* s : {
             "INSERT INTO store (code, descr, def_customer, document_relative_scenario) VALUES "
             "('S1', 'Main', '00001', 'DEMO'), ('S2', 'Airport', '00001', 'DEMO')",
             "INSERT INTO document_setup (store, doccode_sales, doccode_return, doccode_invoice, doccode_order, "
             "allowed_doccodes, allowed_doctypes_payment) VALUES "
             "('S1', 'ALP', 'PEP', 'TPY', 'PAR', 'GRN', 'CIN,COUT'), ('S2', 'ALP', 'PEP', 'TPY', 'PAR', 'GRN', 'CIN,COUT')",
             "INSERT INTO document (code, descr, is_opposite) VALUES ('ALP', 'Receipt', 0), ('TPY', 'Invoice', 0), "
             "('PAR', 'Order', 0), ('PEP', 'Return', 0), ('GRN', 'Goods receipt', 0)",
             "INSERT INTO customer (code, fname, lname) VALUES ('00001', '', 'Retail'), ('C0001', 'Maria', 'K')",
             "INSERT INTO iuser (code, descr) VALUES ('U1', 'Cashier')",
             "INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) "
             "VALUES ('DEMO', 0, 'PAR', 'TPY')",
             "INSERT INTO payway_doctype (code, descr, sign) VALUES ('CIN', 'Cash in', 1), ('COUT', 'Cash out', -1)",
         })
        q.exec(QString::fromLatin1(s));
}

// Documents 0..n-1: the first 400 are the measured day's of S1/PDA1; the rest fall on the 200 days before
// it, over both stores and both devices.
void benchFill(int documents)
{
    benchSetup();
    auto& sql = DatabaseConnection::forCurrentThread().database();
    sql.transaction();
    QSqlQuery dt(sql), analysis(sql), ct(sql), trace(sql), relative(sql);
    dt.prepare("INSERT INTO dt (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, canceled, "
               "printed, cash_register, map_tran_pos) VALUES (?, ?, ?, 'U1', ?, ?, ?, ?, ?, 1, 0, 1, 'CR1', 1)");
    analysis.prepare("INSERT INTO dt_values_analysis (map, pda, store, totalvalue) VALUES (?, ?, ?, ?)");
    ct.prepare("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
               "payway_doctype, payway, sign, value, map_tran_pos) VALUES (?, ?, ?, ?, 'CR1', 'U1', ?, ?, ?, ?, ?, 1, ?, 1)");
    trace.prepare("INSERT INTO mydata_document_trace (map, pda, status) VALUES (?, ?, ?)");
    relative.prepare("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) VALUES (?, ?, ?, ?, 0)");
    const char* codes[] = {"ALP", "ALP", "ALP", "TPY", "PAR", "PEP", "GRN"};
    for (int i = 0; i < documents; ++i) {
        const bool measured = i < benchDayDocuments;
        const QString pda = measured || i % 2 == 0 ? QStringLiteral("PDA1") : QStringLiteral("PDA2");
        const QString store = measured || (i / 2) % 2 == 0 ? QStringLiteral("S1") : QStringLiteral("S2");
        const QDate day = measured ? benchDay : benchDay.addDays(-1 - (i % 200));
        const QString when = benchStamp(day, i * 7);
        const qint64 map = 1000000 + i;
        dt.addBindValue(map);
        dt.addBindValue(pda);
        dt.addBindValue(store);
        dt.addBindValue(QString::fromLatin1(codes[i % 7]));
        dt.addBindValue(i % 5 == 0 ? QStringLiteral("C0001") : QStringLiteral("00001"));
        dt.addBindValue(when);
        dt.addBindValue(when);
        dt.addBindValue(i + 1);
        dt.exec();
        analysis.addBindValue(map);
        analysis.addBindValue(pda);
        analysis.addBindValue(store);
        analysis.addBindValue(10.0 + i % 90);
        analysis.exec();
        for (int line = 1; line <= 1 + i % 2; ++line) {
            ct.addBindValue(map);
            ct.addBindValue(pda);
            ct.addBindValue(line);
            ct.addBindValue(store);
            ct.addBindValue(1);
            ct.addBindValue(when);
            ct.addBindValue(when);
            ct.addBindValue(QStringLiteral("SC"));
            ct.addBindValue(line == 1 ? QStringLiteral("01") : QStringLiteral("10"));
            ct.addBindValue(5.0);
            ct.exec();
        }
        trace.addBindValue(map);
        trace.addBindValue(pda);
        trace.addBindValue(i % 20 == 7 ? -1 : 1);
        trace.exec();
        if (i % 33 == 4 && i + 1 < documents) {
            relative.addBindValue(map);
            relative.addBindValue(pda);
            relative.addBindValue(map + 1);
            relative.addBindValue(pda);
            relative.exec();
        }
        // A cash movement every 50 documents and a parked sale every 100.
        if (i % 50 == 0) {
            ct.addBindValue(5000000 + i);
            ct.addBindValue(pda);
            ct.addBindValue(1);
            ct.addBindValue(store);
            ct.addBindValue(0);
            ct.addBindValue(when);
            ct.addBindValue(when);
            ct.addBindValue(i % 100 == 0 ? QStringLiteral("CIN") : QStringLiteral("COUT"));
            ct.addBindValue(QStringLiteral("01"));
            ct.addBindValue(20.0);
            ct.exec();
        }
    }
    QSqlQuery parked(sql);
    parked.prepare("INSERT INTO dt_temp (map, pda, store, iuser, doccode, customer, curdate, insdate, seq_nr, status, "
                   "canceled, printed, cash_register) VALUES (?, ?, 'S1', 'U1', 'ALP', '00001', ?, ?, 0, 0, 0, 0, 'CR1')");
    for (int i = 0; i < documents / 100; ++i) {
        const QString when = benchStamp(i < 4 ? benchDay : benchDay.addDays(-1 - i % 200), i * 11);
        parked.addBindValue(9000000 + i);
        parked.addBindValue(i % 2 == 0 || i < 4 ? QStringLiteral("PDA1") : QStringLiteral("PDA2"));
        parked.addBindValue(when);
        parked.addBindValue(when);
        parked.exec();
    }
    sql.commit();
    QSqlQuery(sql).exec(QStringLiteral("ANALYZE"));
}

// Opens (and on first use generates) the kept database of `documents` documents.
void benchOpen(int documents)
{
    CoreTestApplication::ensure();
    const QString path = QDir::current().filePath(QStringLiteral("history_bench_%1.sqlite").arg(documents));
    const bool exists = QFile::exists(path);
    PersistentRecord::uncacheAllModels();
    Schema::openDatabase(path);
    Globals& g = Globals::sharedSingletonInstance();
    g.setStoreCode(QStringLiteral("S1"));
    g.setPda(QStringLiteral("PDA1"));
    g.setIuserCode(QStringLiteral("U1"));
    if (!exists)
        benchFill(documents);
}

// What the list reads of each row to show it.
void benchReadRow(const RetailTransactionsObject& row)
{
    benchmark::DoNotOptimize(row.customer_descr());
    benchmark::DoNotOptimize(row.transactionDescr());
    benchmark::DoNotOptimize(row.doc_status_descr());
    benchmark::DoNotOptimize(row.mydata_status_descr());
    benchmark::DoNotOptimize(row.getRetailTranTypeColorName());
}

void BM_SalesHistoryDay(benchmark::State& state)
{
    benchOpen(int(state.range(0)));
    const QDateTime from = benchDay.startOfDay();
    const QDateTime to = benchDay.endOfDay();
    for (auto _ : state) {
        Error error;
        const auto rows = RetailTransactionsObject::fetchRetailSalesHistory(from, to, nullptr, 0, &error);
        if (error || rows.size() < 300)
            state.SkipWithError("expected the day's sales");
        for (const auto& row : rows)
            benchReadRow(row);
    }
}
BENCHMARK(BM_SalesHistoryDay)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StoreHistoryDay(benchmark::State& state)
{
    benchOpen(int(state.range(0)));
    const QDateTime from = benchDay.startOfDay();
    const QDateTime to = benchDay.endOfDay();
    for (auto _ : state) {
        Error error;
        const auto rows = RetailTransactionsObject::fetchStoreTransactionsHistory(from, to, &error);
        if (error || rows.isEmpty())
            state.SkipWithError("expected the day's store documents");
        for (const auto& row : rows)
            benchReadRow(row);
    }
}
BENCHMARK(BM_StoreHistoryDay)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_RATIOS({"BM_SalesHistoryDay/1000000/repeats:5_median", "BM_SalesHistoryDay/10000/repeats:5_median"},
                                  {"BM_StoreHistoryDay/1000000/repeats:5_median", "BM_StoreHistoryDay/10000/repeats:5_median"})
