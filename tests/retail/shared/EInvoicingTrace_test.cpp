/*
 * Exercises the e-invoicing trace record on a test database: its defaults, its save and lookup,
 * and the count of unsuccessful traces of a register opening. For the count, documents are stored
 * with their opening and date, and each trace is tied to its document by map. The traces are
 * stored without date or opening, so both filters rest on the documents.
 */
#include "ShellFixture.h"

#include "retail/shared/MyDataDocumentTrace.h"

namespace {

class EInvoicingTraceTest : public ShellTest {
protected:
    void addTrace(qint64 map, std::optional<qint64> status, int canceled = 0)
    {
        // An empty status is bound as SQL NULL, which keeps a document never tried apart from one
        // with status 0.
        db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, canceled) "
                "VALUES (?, 'PDA1', 'SRV', ?, ?)",
                {map, status ? QVariant(*status) : QVariant(), canceled});
    }
};

TEST_F(EInvoicingTraceTest, TraceRecord)
{
    auto trace = MyDataDocumentTrace::initWithDefaultValues();
    EXPECT_TRUE(trace->isNew());
    EXPECT_EQ(trace->canceled(), 0);
    EXPECT_FALSE(trace->status().has_value());
    EXPECT_FALSE(trace->hasBeenAuthenticated());
    trace->setMap(1);
    trace->setPda("PDA1");
    trace->setStatus(1);
    ASSERT_TRUE(trace->save());
    // One save also leaves one row in the log table.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM mydata_document_trace_log"), 1);

    auto loaded = MyDataDocumentTrace::initWithMapAndPda(1, "PDA1").value();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->hasBeenAuthenticated());
    EXPECT_FALSE(MyDataDocumentTrace::initWithMapAndPda(2, "PDA1").value());
    // An unknown map and a missing map both give an empty trace.
    EXPECT_FALSE(MyDataDocumentTrace::initWithMapAndPda(std::nullopt, "PDA1").value());
}

TEST_F(EInvoicingTraceTest, FailedTracesOfAnOpening)
{
    const qint64 opening = 7;
    addDt(1, "REC", 1, opening, at("2024-05-01 10:00"));
    addDt(2, "REC", 2, opening, at("2024-05-02 10:00"));
    addDt(3, "REC", 3, opening, at("2024-05-03 10:00"));
    addDt(4, "REC", 4, opening, at("2024-05-03 11:00"));
    addDt(5, "REC", 5, 8, at("2024-05-03 10:00"));
    addTrace(1, 0);              // refused
    addTrace(2, -1, 1);          // failed, cancelled: still counted
    addTrace(3, 1);              // authenticated
    addTrace(4, std::nullopt);   // never tried: not counted
    addTrace(5, -2);             // another opening

    // Opening 7 has statuses 0, -1, 1 and NULL, so documents 1 and 2 count. From 2 May on,
    // document 1 drops out and 1 remains.
    struct Case {
        const char* name;
        QDateTime from;
        QDateTime to;
        std::optional<qint64> opening;
        int count;
    } cases[] = {
        {"whole opening", {}, {}, opening, 2},
        {"period", at("2024-05-02 00:00"), at("2024-05-03 23:59"), opening, 1},
        {"only one date ignores the period", at("2024-05-02 00:00"), {}, opening, 2},
        {"other opening", {}, {}, 8, 1},
        {"no opening", {}, {}, std::nullopt, 0},
        {"unknown opening", {}, {}, 99, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MyDataDocumentTrace::fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
                      c.from, c.to, c.opening).value(),
                  c.count)
            << c.name;
    }
}

} // namespace
