// Saving a sale-sized list (1 header, 10 lines, 2 payment rows, each with its change-log row) through the
// object mapper, against the same rows written with plain prepared inserts in one transaction: at most twice
// their time, the two timed interleaved in one database (support/PairedRatio.h).
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/SampleClock.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Names a table's columns: the three key columns, then `n` numbered ones, so ("h", 22) gives map,
// pda, line, h0 to h21, 25 in all. The order matters to PlainInserter, which binds its values by
// position, and createTables picks column types from the first letter.
QStringList columnsFor(const QString& prefix, int n)
{
    QStringList c = {"map", "pda", "line"};
    for (int i = 0; i < n; ++i)
        c << QStringLiteral("%1%2").arg(prefix).arg(i);
    return c;
}

const QStringList kHeader = columnsFor("h", 22);
const QStringList kLine = columnsFor("l", 17);
const QStringList kPay = columnsFor("p", 19);

// The record classes add no members of their own: table, key and log class come from the
// definitions below. Each log class derives from the record it logs and has a table of its own.
class BenchHeader : public PersistentRecord {
    TAMEIO_RECORD(BenchHeader)
};
class BenchHeaderLog : public BenchHeader {
    TAMEIO_RECORD(BenchHeaderLog)
};
class BenchLine : public PersistentRecord {
    TAMEIO_RECORD(BenchLine)
};
class BenchLineLog : public BenchLine {
    TAMEIO_RECORD(BenchLineLog)
};
class BenchPay : public PersistentRecord {
    TAMEIO_RECORD(BenchPay)
};
class BenchPayLog : public BenchPay {
    TAMEIO_RECORD(BenchPayLog)
};

// Ties each record to its table and, through logModelClass, to the class of its change-log rows.
// Tables and keys named here have to match what createTables makes, with log_id as the log tables'
// self-numbering key. The header's key leaves out line, which is 0 on every header.
TAMEIO_DEFINE_RECORD(BenchHeader, {.table = "b_header", .primaryKey = {"map", "pda"},
                                   .logModelClass = &BenchHeaderLog::staticRecordClass})
TAMEIO_DEFINE_RECORD(BenchHeaderLog, {.table = "b_header_log", .primaryKey = {"log_id"}, .isAutoIncremented = true})
TAMEIO_DEFINE_RECORD(BenchLine, {.table = "b_line", .primaryKey = {"map", "pda", "line"},
                                 .logModelClass = &BenchLineLog::staticRecordClass})
TAMEIO_DEFINE_RECORD(BenchLineLog, {.table = "b_line_log", .primaryKey = {"log_id"}, .isAutoIncremented = true})
TAMEIO_DEFINE_RECORD(BenchPay, {.table = "b_pay", .primaryKey = {"map", "pda", "line"},
                                .logModelClass = &BenchPayLog::staticRecordClass})
TAMEIO_DEFINE_RECORD(BenchPayLog, {.table = "b_pay_log", .primaryKey = {"log_id"}, .isAutoIncremented = true})

void createTables(const QString& table, const QStringList& cols)
{
    auto& db = DatabaseConnection::forCurrentThread();
    QStringList defs;
    // Of the key columns only map becomes INTEGER: pda and line begin with p and l, so they are
    // TEXT like the numbered columns. Both ways of saving write to these same tables.
    for (const QString& c : cols)
        defs << c + (c.startsWith('h') || c.startsWith('l') || c.startsWith('p') ? " TEXT" : " INTEGER");
    db.execute(QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (map, pda, line))").arg(table, defs.join(',')));
    // The log table repeats the columns without their primary key; log_id alone identifies a row.
    db.execute(QStringLiteral("CREATE TABLE %1_log (log_id INTEGER PRIMARY KEY AUTOINCREMENT, log_action TEXT, "
                              "log_date TEXT, log_transfer INTEGER, log_transfer_date TEXT, log_transfer2 INTEGER, "
                              "log_transfer2_date TEXT, %2)")
                   .arg(table, defs.join(',')));
}

// A database with the three tables and their logs, made anew for each benchmark run. `db` is a
// member, so it is open before the constructor's body creates the tables. `next` hands out the map
// of the next sale; taking it with next++ keeps the primary keys from colliding.
struct Fixture {
    TempDatabase db;
    qint64 next = 1;
    Fixture()
    {
        createTables("b_header", kHeader);
        createTables("b_line", kLine);
        createTables("b_pay", kPay);
        DatabaseConnection::forCurrentThread().forgetTableColumns();
    }
};

// Both ways of saving get their values here, so they write the same data: h3 holds "value h3" in
// every row, and only map and line differ between rows. The map is sorted by column name, not in
// the order of `cols`, so callers that bind by position have to walk `cols`.
QVariantMap rowValues(const QStringList& cols, qint64 map, int line)
{
    QVariantMap v;
    for (const QString& c : cols)
        v.insert(c, c == "map" ? QVariant(map) : c == "pda" ? QVariant("PDA1") : c == "line" ? QVariant(line)
                                                                                            : QVariant("value " + c));
    return v;
}

template <class T>
std::shared_ptr<PersistentRecord> makeRecord(const QStringList& cols, qint64 map, int line)
{
    auto r = T::create();
    const QVariantMap v = rowValues(cols, map, line);
    // Sets values by column name, so the map's sorted order does no harm here.
    for (auto it = v.begin(); it != v.end(); ++it)
        r->setColumnValue(it.key(), it.value());
    r->prepareInsert();
    return r;
}

// A sale's records: its header, ten lines and two payments.
RecordList saleRecords(qint64 map)
{
    RecordList list = {makeRecord<BenchHeader>(kHeader, map, 0)};
    for (int i = 1; i <= 10; ++i)
        list << makeRecord<BenchLine>(kLine, map, i);
    for (int i = 1; i <= 2; ++i)
        list << makeRecord<BenchPay>(kPay, map, i);
    return list;
}

void BM_MapperSaveSale(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        // Building the records is kept out of the time, which covers the save alone.
        state.PauseTiming();
        const RecordList list = saleRecords(f.next++);
        state.ResumeTiming();
        Error e;
        if (!PersistentRecord::saveModelsArray(list, &e))
            state.SkipWithError(e.detail().toUtf8().constData());
    }
}

// The same rows and log rows by plain prepared statements, a sale per transaction.
class PlainInserter {
public:
    // Prepares the six statements once, for reuse by every sale. The tables must already exist, so
    // a Fixture has to be made first; declared before the inserter, it also outlives the
    // inserter's queries.
    PlainInserter()
        : m_db(DatabaseConnection::forCurrentThread().database())
        , h(insertFor("b_header", kHeader)), hl(logFor("b_header", kHeader))
        , l(insertFor("b_line", kLine)), ll(logFor("b_line", kLine))
        , p(insertFor("b_pay", kPay)), pl(logFor("b_pay", kPay))
    {
    }
    // Writes 13 rows and their 13 log rows, the same number as saleRecords leads to, under one
    // commit.
    void insertSale(qint64 map)
    {
        m_db.transaction();
        run(h, hl, kHeader, map, 0);
        for (int i = 1; i <= 10; ++i)
            run(l, ll, kLine, map, i);
        for (int i = 1; i <= 2; ++i)
            run(p, pl, kPay, map, i);
        m_db.commit();
    }

private:
    QSqlQuery insertFor(const QString& table, const QStringList& cols)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, cols.join(','), QStringList(cols.size(), "?").join(',')));
        return q;
    }
    QSqlQuery logFor(const QString& table, const QStringList& cols)
    {
        // The four log columns come first, so the row's own columns start at position 4 in run.
        // The log columns not listed stay null, and log_id numbers itself.
        QStringList all = QStringList{"log_action", "log_date", "log_transfer", "log_transfer2"} + cols;
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT INTO %1_log (%2) VALUES (%3)")
                      .arg(table, all.join(','), QStringList(all.size(), "?").join(',')));
        return q;
    }
    // Binds by position, so `cols` must be the list both statements were prepared with.
    static void run(QSqlQuery& ins, QSqlQuery& log, const QStringList& cols, qint64 map, int line)
    {
        const QVariantMap v = rowValues(cols, map, line);
        int i = 0;
        for (const QString& c : cols)
            ins.bindValue(i++, v.value(c));
        ins.exec();
        log.bindValue(0, "I");
        // The time is read and formatted for every log row, so that cost is part of the plain
        // side.
        log.bindValue(1, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"));
        log.bindValue(2, 0);
        log.bindValue(3, 0);
        // Skips the four log values bound above: map goes to position 4, h0 to 7.
        i = 4;
        for (const QString& c : cols)
            log.bindValue(i++, v.value(c));
        log.exec();
    }

    // Has to stay above the queries: members are initialised in the order of declaration, and
    // insertFor and logFor already use it to make them.
    QSqlDatabase& m_db;
    QSqlQuery h, hl, l, ll, p, pl;
};

void BM_PlainInsertSale(benchmark::State& state)
{
    Fixture f;
    PlainInserter plain;
    for (auto _ : state)
        plain.insertSale(f.next++);
}

// Plain inserts (A) against the mapper's save (B), interleaved in one database; a sample is 20 sales.
void BM_MapperAgainstPlainPaired(benchmark::State& state)
{
    // Both sides draw maps from this one fixture, so their sales never collide and both write to
    // the same growing tables.
    Fixture f;
    PlainInserter plain;
    // The first part is empty because neither side has a database to switch to before its sample.
    const PairedSide a{{}, [&] {
                           const SampleClock sampleClock;
                           for (int n = 0; n < 20; ++n)
                               plain.insertSale(f.next++);
                           return sampleClock.seconds();
                       }};
    const PairedSide b{{}, [&] {
                           // The sales are built before the clock starts, so the sample holds 20
                           // saves of 13 records each.
                           std::vector<RecordList> sales;
                           for (int n = 0; n < 20; ++n) {
                               sales.push_back(saleRecords(f.next++));
                           }
                           const SampleClock sampleClock;
                           for (const RecordList& list : sales) {
                               // A failed save gives a negative sample instead of a time that
                               // looks fast.
                               if (!PersistentRecord::saveModelsArray(list))
                                   return -1.0;
                           }
                           return sampleClock.seconds();
                       }};
    runPairedRatio(state, 12, 5, a, b);
}

BENCHMARK(BM_MapperSaveSale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainInsertSale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapperAgainstPlainPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The name includes the iterations suffix that Iterations(1) adds. With plain inserts at 10 ms,
// the mapper may take up to 20 ms.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_MapperAgainstPlainPaired/iterations:1", 2.0))
