// A back-office document of 5,000 item rows in 20 boxes made into the records of a new receipt and saved in
// one call, against plain prepared inserts of the same rows with their log rows: the reading of the answer
// and the mapper add at most as much again (ratio ReadAndSaveAnswer / PlainInserts <= 2, the two timed
// interleaved in one database: support/PairedRatio.h).
#include "support/CoreTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SampleClock.h"
#include "support/TempDatabase.h"

#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

// Times two ways of writing the same receipt: rows built once by dataAnswer are turned into
// records and saved through the application's own code, or written by hand-made SQL with their log
// rows. Each benchmark makes its own temporary database and calls setUpTill before its loop, so
// neither that nor the building of the answer is timed. The timed functions return seconds from a
// clock of their own, which the single benchmarks pass on as manual time and the paired one hands
// to runPairedRatio. Receipts pile up in a benchmark's database from run to run, so the plain side
// needs a new `map` each time.
constexpr int kItems = 5000;
constexpr int kBoxes = 20;

// Boxes come first, then the items that name them. Each cell is its field's number, "[:]" and the
// value: item 23 becomes "1[:]item", "2[:]B3", "3[:]I23", "4[:]3", since 23 % 20 = 3 and 23 % 7 +
// 1 = 3. Every box gets 250 items and quantities run from 1 to 7.
QList<QStringList> dataAnswer()
{
    QList<QStringList> rows;
    for (int b = 0; b < kBoxes; ++b)
        rows << QStringList{"1[:]box", QStringLiteral("2[:]B%1").arg(b), QStringLiteral("3[:]Box %1").arg(b)};
    for (int i = 0; i < kItems; ++i)
        rows << QStringList{"1[:]item", QStringLiteral("2[:]B%1").arg(i % kBoxes), QStringLiteral("3[:]I%1").arg(i),
                            QStringLiteral("4[:]%1").arg(i % 7 + 1)};
    return rows;
}

// The environment variable and the register code belong to the whole process, so each benchmark
// sets them again for its own database.
void setUpTill(TempDatabase& db)
{
    CoreTestApplication::ensure();
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    // The plain inserts name this store, 'S1', in their header rows.
    db.exec("INSERT INTO store (code, descr) VALUES ('S1', 'Store')");
}

// One answer read and saved in one call; seconds, negative when it was not saved whole.
double readAndSaveOnce(const QList<QStringList>& answer)
{
    // Started before the document is filled, so filling it counts as part of the reading.
    const SampleClock sampleClock;
    ReceiptDocSelectionObject doc;
    doc.map = 1001;
    doc.pda = QStringLiteral("BO");
    doc.doccode = QStringLiteral("DAP");
    doc.insdate = QDateTime::currentDateTime();
    doc.policy = QStringLiteral("GR1");
    doc.dataArray = answer;
    Error error;
    const RecordList records = ReceiptDocSelectionObject::withoutRepeatedBoxes(
        ReceiptDocSelectionObject::getModelsForReceiptDoc(doc, DatabaseConnection::forCurrentThread(), &error));
    // The full answer gives 5,022 records: 5,000 items, 20 boxes and 2 more. With any other count
    // nothing is saved, so a partial reading can't pass as a fast run.
    if (records.size() != 2 + kItems + kBoxes || !PersistentRecord::saveModelsArray(records, &error))
        return -1;
    return sampleClock.seconds();
}

void BM_ReadAndSaveAnswer(benchmark::State& state)
{
    TempDatabase db;
    setUpTill(db);
    const QList<QStringList> answer = dataAnswer();
    for (auto _ : state) {
        const double seconds = readAndSaveOnce(answer);
        if (seconds < 0)
            state.SkipWithError("the answer was not saved whole");
        // A failed run's -1 is raised to 0, so no negative time is reported.
        state.SetIterationTime(std::max(seconds, 0.0));
    }
}

// The reading alone, to see the share of the mapper's save in the whole.
void BM_ReadAnswerOnly(benchmark::State& state)
{
    TempDatabase db;
    setUpTill(db);
    const QList<QStringList> answer = dataAnswer();
    for (auto _ : state) {
        ReceiptDocSelectionObject doc;
        doc.map = 1001;
        doc.pda = QStringLiteral("BO");
        doc.policy = QStringLiteral("GR1");
        doc.dataArray = answer;
        const RecordList records = ReceiptDocSelectionObject::withoutRepeatedBoxes(
            ReceiptDocSelectionObject::getModelsForReceiptDoc(doc, DatabaseConnection::forCurrentThread()));
        // Keeps the compiler from dropping the reading as work whose result is unused.
        benchmark::DoNotOptimize(records);
    }
}

// The same rows and log rows by plain prepared inserts in one transaction, as receipt `map`; seconds.
double plainInsertsOnce(qint64 map)
{
    const SampleClock sampleClock;
    auto& sql = DatabaseConnection::forCurrentThread().database();
    // One transaction for all 10,044 inserts (5,022 rows and as many log rows), so the cost of a
    // commit is paid once and not per row.
    sql.transaction();
    // Formatted once and shared by every row of the receipt.
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz");
    QSqlQuery header(sql);
    header.prepare("INSERT INTO receipt_tran_master (map, pda, store, iuser, insdate, startdate, is_closed, "
                   "receipt_policy) VALUES (?, 'PDA1', 'S1', 'U1', ?, ?, 0, 'GR1')");
    header.addBindValue(map);
    header.addBindValue(now);
    header.addBindValue(now);
    header.exec();
    QSqlQuery headerLog(sql);
    headerLog.prepare("INSERT INTO receipt_tran_master_log (log_action, log_date, log_transfer, log_transfer2, map, "
                      "pda, store, iuser, insdate, startdate, is_closed, receipt_policy) VALUES ('I', ?, 0, 0, ?, "
                      "'PDA1', 'S1', 'U1', ?, ?, 0, 'GR1')");
    headerLog.addBindValue(now);
    headerLog.addBindValue(map);
    headerLog.addBindValue(now);
    headerLog.addBindValue(now);
    headerLog.exec();
    // One statement text serves both tables. For the log table, %2 and %3 put the four log columns
    // and their values in front, with the time written into the text; both versions are then left
    // with the same two placeholders, `map` and the insert date.
    for (const char* table : {"receipt_tran_doc", "receipt_tran_doc_log"}) {
        QSqlQuery q(sql);
        const bool log = QByteArray(table).endsWith("_log");
        q.prepare(QStringLiteral("INSERT INTO %1 (%2map, pda, line, doccode, doc_map, doc_pda, doc_insdate, synchronized) "
                                 "VALUES (%3?, 'PDA1', 1, 'DAP', 1001, 'BO', ?, 0)")
                      .arg(table, log ? "log_action, log_date, log_transfer, log_transfer2, " : "",
                           log ? "'I', '" + now + "', 0, 0, " : ""));
        q.addBindValue(map);
        q.addBindValue(now);
        q.exec();
    }
    // Prepared once outside the loops, so each row costs only its binding and execution.
    QSqlQuery line(sql), lineLog(sql), box(sql), boxLog(sql);
    line.prepare("INSERT INTO receipt_tran_detail (map, pda, line, doc_map, doc_pda, box_number, item, qty) "
                 "VALUES (?, 'PDA1', ?, 1001, 'BO', ?, ?, ?)");
    lineLog.prepare("INSERT INTO receipt_tran_detail_log (log_action, log_date, log_transfer, log_transfer2, map, "
                    "pda, line, doc_map, doc_pda, box_number, item, qty) VALUES ('I', ?, 0, 0, ?, 'PDA1', ?, 1001, "
                    "'BO', ?, ?, ?)");
    for (int i = 0; i < kItems; ++i) {
        const QString boxNumber = QStringLiteral("B%1").arg(i % kBoxes);
        const QString item = QStringLiteral("I%1").arg(i);
        // Values bind by position, in the order of the question marks; after an exec the next
        // addBindValue starts again at the first one.
        line.addBindValue(map);
        line.addBindValue(i + 1);
        line.addBindValue(boxNumber);
        line.addBindValue(item);
        line.addBindValue(i % 7 + 1);
        line.exec();
        lineLog.addBindValue(now);
        lineLog.addBindValue(map);
        lineLog.addBindValue(i + 1);
        lineLog.addBindValue(boxNumber);
        lineLog.addBindValue(item);
        lineLog.addBindValue(i % 7 + 1);
        lineLog.exec();
    }
    box.prepare("INSERT INTO receipt_tran_box (map, pda, box_number, box_notes) VALUES (?, 'PDA1', ?, ?)");
    boxLog.prepare("INSERT INTO receipt_tran_box_log (log_action, log_date, log_transfer, log_transfer2, map, pda, "
                   "box_number, box_notes) VALUES ('I', ?, 0, 0, ?, 'PDA1', ?, ?)");
    for (int b = 0; b < kBoxes; ++b) {
        box.addBindValue(map);
        box.addBindValue(QStringLiteral("B%1").arg(b));
        box.addBindValue(QStringLiteral("Box %1").arg(b));
        box.exec();
        boxLog.addBindValue(now);
        boxLog.addBindValue(map);
        boxLog.addBindValue(QStringLiteral("B%1").arg(b));
        boxLog.addBindValue(QStringLiteral("Box %1").arg(b));
        boxLog.exec();
    }
    // Committed before the clock is read, so the time includes the commit.
    sql.commit();
    return sampleClock.seconds();
}

void BM_PlainInserts(benchmark::State& state)
{
    TempDatabase db;
    setUpTill(db);
    // Raised before each use, so the first receipt is 2 and no two runs share a `map`.
    qint64 map = 1;
    for (auto _ : state)
        state.SetIterationTime(plainInsertsOnce(++map));
}

// Both in one database, interleaved: the plain inserts (A) against the answer read and saved (B).
void BM_ReadAndSaveAgainstPlainPaired(benchmark::State& state)
{
    TempDatabase db;
    setUpTill(db);
    const QList<QStringList> answer = dataAnswer();
    qint64 map = 1000000000; // far from the receipts the application numbers
    // Neither side has a set-up step, hence the empty first members. `map` is captured by
    // reference so that it keeps rising from one sample to the next.
    runPairedRatio(state, 10, 3, {{}, [&map] { return plainInsertsOnce(++map); }},
                   {{}, [&answer] { return readAndSaveOnce(answer); }});
}

} // namespace

// UseManualTime makes the library report what SetIterationTime was given instead of its own
// measurement.
BENCHMARK(BM_ReadAndSaveAnswer)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAnswerOnly)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInserts)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
// One iteration is enough, as runPairedRatio takes the repeated samples itself. It also puts
// "/iterations:1" into the benchmark's name, which the goal below must match.
BENCHMARK(BM_ReadAndSaveAgainstPlainPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// Only the paired ratio carries a goal; the three single benchmarks are there to be read.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_ReadAndSaveAgainstPlainPaired/iterations:1", 2.0))
