/*
 * Checks how a document's stored trace steers what happens to it next: the delayed code it yields,
 * the QR text, whether it is picked for resending, and how a later answer is merged into it. The
 * tests put rows into a chosen state with plain SQL, then go through the record classes and
 * compare the result with the row, the object in memory or both. Such SQL goes past the record
 * cache, so a test that needs a changed record read afresh calls uncacheAllModels first. The last
 * test runs a whole resend packet, whose steps share one status object.
 */
#include "EInvoicingFixture.h"

#include "db/DatabaseConnection.h"
#include "retail/shared/MyDataService.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shell/SynchroRetail.h"

TEST_F(EInvoicingTest, DelayedCodeFollowsTheLastOutcome)
{
    // Only -1 and 0 give a non-zero code, 1 and 2 in that order; an accepted, incomplete, unknown
    // or absent status gives 0.
    for (const auto& [status, code] : QList<std::pair<std::optional<qint64>, qint64>>{
             {-1, 1}, {0, 2}, {1, 0}, {-2, 0}, {std::nullopt, 0}, {5, 0}}) {
        MyDataDocumentTrace trace;
        trace.setStatus(status);
        // 99 only labels the case without a status in a failure message; no tested status has that
        // value.
        EXPECT_EQ(trace.getIsDelayedCodeStatus(), code) << status.value_or(99);
    }
}

TEST_F(EInvoicingTest, QrTextIsTheServicePageFollowedByTheSignature)
{
    MyDataDocumentTrace trace;
    trace.setMydata_service(QStringLiteral("SRV"));
    EXPECT_TRUE(trace.getQRUrlForMyDataDocumentTrace().isEmpty());
    trace.setSignature(QStringLiteral("S1"));
    EXPECT_EQ(trace.getQRUrlForMyDataDocumentTrace(), provider.docUrl() + QStringLiteral("S1"));
    db.exec("UPDATE mydata_service SET url_doc_identification = ''");
    // Without this the service cached by the call above could still supply its old page address.
    // The trace keeps its signature S1, so the empty text comes from the missing address alone.
    PersistentRecord::uncacheAllModels();
    EXPECT_TRUE(trace.getQRUrlForMyDataDocumentTrace().isEmpty());
}

TEST_F(EInvoicingTest, UnsentTracesAreTheFailedOnesThatStillHoldTheirJson)
{
    // Rows 4 to 8 carry the latest time, so one picked by mistake would come first in the list.
    // Row 2 has a NULL canceled, which a bare "canceled <> 1" would drop, since comparing with
    // NULL is never true in SQL.
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, status, send_data, canceled, curdate) VALUES "
            "(1, 'P', -1, '{}', 0, '2024-03-15 10:00:00.000'),"   // failed request: resent
            "(2, 'P', 0, '{}', NULL, '2024-03-15 11:00:00.000'),"  // refused, never cancelled: resent
            "(3, 'P', -2, '{}', 0, '2024-03-15 09:00:00.000'),"    // service without URL: resent
            "(4, 'P', -2, '', 0, '2024-03-15 12:00:00.000'),"      // incomplete: never
            "(5, 'P', -1, '{}', 1, '2024-03-15 12:00:00.000'),"    // cancelled: never
            "(6, 'P', NULL, '{}', 0, '2024-03-15 12:00:00.000'),"  // never tried: never
            "(7, 'P', 1, '{}', 0, '2024-03-15 12:00:00.000'),"     // authenticated: never
            "(8, 'P', 0, NULL, 0, '2024-03-15 12:00:00.000')");    // no JSON: never
    QList<qint64> maps;
    for (const auto& t : MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value())
        maps << t->map().value_or(0);
    // Newest first: 11:00, 10:00, 09:00.
    EXPECT_EQ(maps, (QList<qint64>{2, 1, 3}));
    // The partial index serves the read; only the unsent are sorted as moments.
    const Rows plan = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("explain query plan select * from mydata_document_trace where status <> 1 and "
                       "ifnull(canceled,'') <> 1 and ifnull(send_data,'')<>'' order by replace(curdate, 'T', ' ') Desc"));
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.first().value(QStringLiteral("detail")).toString().contains("mydata_document_trace_unsent"));
}

TEST_F(EInvoicingTest, ServiceCacheNeverQueriesAnEmptyCodeAndRetriesAFailedLoad)
{
    EXPECT_EQ(MyDataService::cachedMyDataService(QString()), nullptr);
    // This miss comes before the insert on purpose: were it remembered, the lookup after the
    // insert would still give null, as nothing clears the cache in between.
    EXPECT_EQ(MyDataService::cachedMyDataService(QStringLiteral("NEW")), nullptr);
    db.exec("INSERT INTO mydata_service (code, url_rest_api) VALUES ('NEW', 'http://127.0.0.1:1/x')");
    const auto loaded = MyDataService::cachedMyDataService(QStringLiteral("NEW"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(MyDataService::cachedMyDataService(QStringLiteral("NEW")), loaded);

    EXPECT_FALSE(MyDataService::isMyDataServiceEnabledForDoccodesArray({}));
    // One enabled code is enough, and a code without a service ahead of it does not end the
    // search.
    EXPECT_TRUE(MyDataService::isMyDataServiceEnabledForDoccodesArray({QStringLiteral("NONE"), QStringLiteral("ALP")}));
    EXPECT_FALSE(MyDataService::isMyDataServiceEnabledForDoccodesArray({QStringLiteral("NONE")}));
}

TEST_F(EInvoicingTest, AnswerNeverUndoesACancellationNorOverwritesASettledTrace)
{
    auto sale = caseASale();
    // Taken before any update, so the later checks on it show that the object in memory follows
    // the row too.
    const auto held = sale->myDataDocumentTrace();
    ASSERT_TRUE(held);
    Error error;
    auto failed = MyDataDocumentTrace::initWithDefaultValues();
    failed->setStatus(-1);
    failed->setSend_data(QStringLiteral("{}"));
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(failed, &error)) << error.detail().toStdString();
    EXPECT_EQ(storedTrace(*sale)->status(), -1);

    // Cancelled meanwhile by another road: a later answer leaves the row as it is.
    db.exec("UPDATE mydata_document_trace SET canceled = 1");
    auto accepted = MyDataDocumentTrace::initWithDefaultValues();
    accepted->setStatus(1);
    accepted->setMark(QStringLiteral("400001234567890"));
    // Leaving the row alone still counts as success: the call returns true though the accepted
    // status and mark are not stored.
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(accepted, &error));
    auto stored = storedTrace(*sale);
    EXPECT_EQ(stored->status(), -1);
    EXPECT_EQ(stored->canceled(), 1);
    EXPECT_EQ(held->canceled(), 1);

    // Authenticated meanwhile: a late failure does not overwrite it.
    db.exec("UPDATE mydata_document_trace SET canceled = 0, status = 1, mark = '1'");
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(failed, &error));
    EXPECT_EQ(storedTrace(*sale)->status(), 1);
    EXPECT_EQ(held->status(), 1);

    // An answer trace (canceled 0) never clears the held cancellation.
    db.exec("UPDATE mydata_document_trace SET status = -1, canceled = 0");
    // Set in memory only, while the row says 0, so the merge itself has to keep the 1.
    held->setCanceled(1);
    held->mergeAnswerTrace(*accepted);
    EXPECT_EQ(held->canceled(), 1);
}

TEST_F(EInvoicingTest, AnAttemptWithoutAServiceKeepsTheDocumentsService)
{
    unsentTrace(1, -1, "S-1", "2024-03-15 10:00:00.000");
    db.exec("UPDATE mydata_document_trace SET mydata_service = 'GONE'");
    PersistentRecord::uncacheAllModels();
    SynchroRetail delegate;
    DatabaseConnection& connection = DatabaseConnection::forCurrentThread();
    SynchroStatus status = EInvoicingPacket::newPacketStatus();
    // Prepare, send and complete run in this order on the same status object; the trace's new
    // status is read from the database only after the last.
    delegate.synchroDBPreparePacketSynchroStatusWithDbConnection(nullptr, status, connection);
    delegate.synchroDBSendDataForPacketSynchroStatus(nullptr, status);
    delegate.synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(nullptr, status, connection);
    EXPECT_EQ(status.status, -1);
    // The packet ends with -1 but the trace moves from -1 to -2. A trace with -2 is still picked
    // for resending as long as its JSON is there, hence the check on send_data below.
    EXPECT_EQ(count("select status from mydata_document_trace where map = 1"), -2);
    const Rows rows = connection.query(QStringLiteral("select mydata_service, send_data from mydata_document_trace"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("mydata_service").toString(), "GONE") << "tried again once the service arrives";
    EXPECT_FALSE(rows.first().value("send_data").toString().isEmpty());
    EXPECT_EQ(provider.postCount(), 0);
}
