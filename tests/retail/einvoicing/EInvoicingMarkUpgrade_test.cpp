// One mark, one document, held by the database itself: the upgrade writes every authenticated mark an
// earlier build stored in its one form and names what is no mark, and from then on no save of any kind
// stores a second document's mark or a mark in another form.
#include "EInvoicingFixture.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "retail/shared/EInvoicingMessageText.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/InitialPacket.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

DatabaseConnection& connection()
{
    return DatabaseConnection::forCurrentThread();
}

// The database as a build before the upgrade left it: no rule on the marks, the mark index of then, and
// the upgrade not yet run.
void asAnEarlierBuildLeftIt(TempDatabase& db)
{
    db.exec("DROP TRIGGER mydata_document_trace_mark_form_insert");
    db.exec("DROP TRIGGER mydata_document_trace_mark_form_update");
    db.exec("DROP INDEX mydata_document_trace_one_mark");
    db.exec("CREATE INDEX mydata_document_trace_mark ON mydata_document_trace (mark) WHERE status = 1");
    db.exec("DELETE FROM schema_migration WHERE library = 'retail' AND number = 43");
}

void storeTrace(TempDatabase& db, qint64 map, qint64 status, const QVariant& mark, const QString& curdate)
{
    db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, mark, canceled, curdate) "
            "VALUES (?, 'PDA01', 'SRV', ?, ?, 0, ?)",
            {map, status, mark, curdate});
}

} // namespace

TEST_F(EInvoicingTest, TheUpgradeWritesEveryStoredMarkInItsOneFormAndNamesWhatIsNoMark)
{
    asAnEarlierBuildLeftIt(db);
    struct Case {
        qint64 map;
        const char* stored;   // as the earlier build stored it (null: none)
        qint64 status;        // after the upgrade
        const char* mark;     // after the upgrade; empty: none
        const char* reason;   // the key the reason starts with; null: none
        const char* named = nullptr; // the mark the reason names, when not as stored
    };
    const char* noMark = "messageEInvoicingStoredNoMark";
    const char* taken = "messageEInvoicingStoredMarkTaken";
    const QList<Case> cases = {
        {1, " 777 ", 1, "777", nullptr},
        {2, "+778", 1, "778", nullptr},
        {3, "779.0", 1, "779", nullptr},
        {4, "000000000000000780", 1, "780", nullptr},
        {5, "781", 1, "781", nullptr},
        {6, "\t782\n", 1, "782", nullptr},
        // Later documents holding a mark an earlier one holds, in any form.
        {7, "0777", 2, "", taken, "777"},
        {8, "781.00", 2, "", taken, "781"},
        {9, "781", 2, "", taken},
        // No mark at all.
        {10, "12.5", 2, "", noMark},
        {11, "abc", 2, "", noMark},
        {12, "", 2, "", noMark},
        {13, nullptr, 2, "", noMark},
        {14, "1e3", 2, "", noMark},
        {15, "0", 2, "", noMark},
        {16, "-5", 2, "", noMark},
        {17, "1234567890123456789", 2, "", noMark},
        {18, "\xd9\xa7\xd9\xa7\xd9\xa7", 2, "", noMark},
    };
    for (const Case& c : cases)
        storeTrace(db, c.map, 1, c.stored ? QVariant(QString::fromUtf8(c.stored)) : QVariant(),
                   QStringLiteral("2024-03-15 10:00:%1.000").arg(c.map, 2, 10, QLatin1Char('0')));
    // An unreadable answer of an earlier build, in the trace and in the change log the back office takes.
    db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, message, send_data, canceled) "
            "VALUES (30, 'PDA01', 'SRV', -3, 'unreadable', '{}', 0)");
    db.exec("INSERT INTO mydata_document_trace_log (log_action, log_date, map, pda, status, message) "
            "VALUES ('U', '2024-03-15 10:00:00.000', 30, 'PDA01', -3, 'unreadable')");

    Error error;
    SchemaUpgrade report;
    ASSERT_TRUE(Schema::apply(connection(), &error, &report)) << error.detail().toStdString();
    EXPECT_TRUE(report.upgraded);
    PersistentRecord::uncacheAllModels();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        const auto stored = MyDataDocumentTrace::initWithMapAndPda(c.map, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status(), c.status);
        EXPECT_EQ(stored->mark(), QString::fromLatin1(c.mark));
        if (!c.reason) {
            EXPECT_TRUE(stored->message().isEmpty());
            continue;
        }
        // Named with what was stored, in the screen's words; the cashier enters its mark as for a document
        // the platform holds.
        EXPECT_TRUE(stored->message().startsWith(QString::fromLatin1(c.reason))) << stored->message().toStdString();
        const char* named = c.named ? c.named : c.stored ? c.stored : "";
        EXPECT_TRUE(stored->message().endsWith(QStringLiteral("[mark : %1]").arg(QString::fromUtf8(named))))
            << stored->message().toStdString();
        EXPECT_TRUE(eInvoicingMessageForScreen(stored->message()).startsWith(Language::translate(QString::fromLatin1(c.reason))));
        EXPECT_TRUE(stored->isHeldByPlatform());
    }
    // Every trace the upgrade changed has its change-log row, as a save writes it, for the back office to take:
    // no other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        const bool changed = c.status != 1 || QString::fromUtf8(c.stored) != QString::fromLatin1(c.mark);
        const Rows log = connection().query(
            QStringLiteral("select status, ifnull(mark, '') as mark, message, log_action, log_transfer, log_transfer2, "
                           "send_data from mydata_document_trace_log where map = ?"),
            {c.map});
        ASSERT_EQ(log.size(), changed ? 1 : 0);
        if (!changed)
            continue;
        const Row& row = log.first();
        EXPECT_EQ(row.value(QStringLiteral("status")).toLongLong(), c.status);
        EXPECT_EQ(row.value(QStringLiteral("mark")).toString(), QString::fromLatin1(c.mark));
        EXPECT_EQ(row.value(QStringLiteral("message")).toString(),
                  MyDataDocumentTrace::initWithMapAndPda(c.map, QStringLiteral("PDA01")).value()->message());
        EXPECT_EQ(row.value(QStringLiteral("log_action")).toString(), "U");
        EXPECT_EQ(row.value(QStringLiteral("log_transfer")).toInt(), 0);
        EXPECT_EQ(row.value(QStringLiteral("log_transfer2")).toInt(), 0);
        EXPECT_TRUE(row.value(QStringLiteral("send_data")).isNull()) << "the JSON stays in the trace";
    }
    EXPECT_EQ(count("select status from mydata_document_trace_log where map = 30 order by log_id desc limit 1"), 0)
        << "the unreadable answer's trace, logged with its new code";
    EXPECT_EQ(count("select status from mydata_document_trace where map = 30"), 0);
    EXPECT_EQ(count("select count(1) from mydata_document_trace_log where status = -3"), 0);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = -3"), 0);

    // A mark typed for a document named so is taken, in its one form, unless another document holds it.
    auto held = MyDataDocumentTrace::initWithMapAndPda(7, QStringLiteral("PDA01")).value();
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->enterMarkOfHeldDocument(QStringLiteral("0777"), &error));
    EXPECT_TRUE(held->enterMarkOfHeldDocument(QStringLiteral("0790"), &error)) << error.errorMessage().toStdString();
    EXPECT_EQ(count("select mark from mydata_document_trace where map = 7 and status = 1"), 790);
    EXPECT_TRUE(held->message().isEmpty());

    // The upgrade runs once: a second start finds nothing to do.
    ASSERT_TRUE(Schema::apply(connection(), &error, &report));
    EXPECT_FALSE(report.upgraded);
}

// A database an earlier build took through the mark upgrade without log rows gets the rows of the traces it
// named, once; a trace saved since, or logged so already, gets none.
TEST_F(EInvoicingTest, TracesAnEarlierUpgradeNamedWithoutLogRowsAreLoggedOnce)
{
    const char* noMark = "messageEInvoicingStoredNoMark [mark : abc]";
    const char* taken = "messageEInvoicingStoredMarkTaken [mark : 777]";
    struct Case {
        qint64 map;
        qint64 status;
        const char* message;
        bool loggedBefore;
        int rowsAfter; // of status 2 with its message
    };
    const Case cases[] = {
        {1, 2, noMark, false, 1},
        {2, 2, taken, false, 1},
        {3, 2, taken, true, 1},
        {4, 1, nullptr, false, 0},   // its mark typed since
        {5, 2, "Duplicate document", false, 0}, // held by the platform by its own answer, logged by its save
    };
    for (const Case& c : cases) {
        db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, message, mark, canceled) "
                "VALUES (?, 'PDA01', 'SRV', ?, ?, ?, 0)",
                {c.map, c.status, c.message ? QVariant(QString::fromLatin1(c.message)) : QVariant(),
                 c.status == 1 ? QVariant(QStringLiteral("800")) : QVariant()});
        if (c.loggedBefore)
            db.exec("INSERT INTO mydata_document_trace_log (log_action, log_date, map, pda, status, message) "
                    "VALUES ('U', '2024-03-15 10:00:00.000', ?, 'PDA01', 2, ?)",
                    {c.map, QString::fromLatin1(c.message)});
    }
    db.exec("DELETE FROM schema_migration WHERE library = 'retail' AND number = 49");
    Error error;
    SchemaUpgrade report;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(Schema::apply(connection(), &error, &report)) << error.detail().toStdString();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.map);
            EXPECT_EQ(count("select count(1) from mydata_document_trace_log where map = ? and status = 2 "
                            "and message is (select message from mydata_document_trace where map = ?)",
                            {c.map, c.map}),
                      c.rowsAfter);
        }
    }
}

TEST_F(EInvoicingTest, TheDatabaseRefusesASecondDocumentsMarkOrAnotherFormOnAnySave)
{
    storeTrace(db, 1, 1, QStringLiteral("777"), QStringLiteral("2024-03-15 10:00:00.000"));
    storeTrace(db, 2, -1, QVariant(), QStringLiteral("2024-03-15 10:00:01.000"));
    PersistentRecord::uncacheAllModels();

    // The record layer's generic save, which asks no one.
    for (const char* mark : {"777", "0777", " 777", "777.0", "+777", "abc", "0"}) {
        SCOPED_TRACE(mark);
        auto trace = MyDataDocumentTrace::initWithMapAndPda(2, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(trace);
        trace->setStatus(1);
        trace->setMark(QString::fromLatin1(mark));
        Error error;
        EXPECT_FALSE(trace->save(&error));
        EXPECT_TRUE(error);
        EXPECT_EQ(count("select status from mydata_document_trace where map = 2"), -1) << "left as it was";
        PersistentRecord::uncacheAllModels();
    }
    // Nor by a statement of its own, inserted or updated.
    Error error;
    EXPECT_LT(connection().execute(QStringLiteral("INSERT INTO mydata_document_trace (map, pda, status, mark) "
                                                  "VALUES (3, 'PDA01', 1, '777')"),
                                   {}, &error),
              0);
    EXPECT_LT(connection().execute(QStringLiteral("UPDATE mydata_document_trace SET status = 1, mark = '0778' WHERE map = 2"),
                                   {}, &error),
              0);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 1);

    // Its own mark in its one form is stored, and a refused or held document keeps no mark to collide on.
    auto trace = MyDataDocumentTrace::initWithMapAndPda(2, QStringLiteral("PDA01")).value();
    ASSERT_TRUE(trace);
    trace->setStatus(1);
    trace->setMark(QStringLiteral("778"));
    EXPECT_TRUE(trace->save(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 2);
}

// A packet writes a record over its own key only: a trace row that would take another document's mark, or a
// mark in a form the database refuses, refuses the packet with words, and the other document keeps its trace
// and its mark; a trace of its own key is written over.
TEST_F(EInvoicingTest, APacketNeverTakesAnotherDocumentsMarkAway)
{
    storeTrace(db, 90, 1, QStringLiteral("777"), QStringLiteral("2024-03-15 10:00:00.000"));
    storeTrace(db, 91, -1, QVariant(), QStringLiteral("2024-03-15 10:00:01.000"));
    const qint64 logRows = count("select count(1) from mydata_document_trace_log");
    struct Case {
        const char* what;
        qint64 map;
        const char* mark;
        bool written;
    };
    const Case cases[] = {
        {"another document's mark", 91, "777", false},
        {"another document's mark, for a new document", 92, "777", false},
        {"a mark in an old written form", 91, "0778", false},
        {"its own key, a mark of its own", 91, "779", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject row{{"map", c.map}, {"pda", "PDA01"}, {"mydata_service", "SRV"}, {"status", 1},
                              {"mark", c.mark}, {"canceled", 0}};
        const QJsonObject packet{{"packet", "initial"},
                                 {"tables", QJsonObject{{"mydata_document_trace", QJsonArray{row}}}}};
        Error error;
        EXPECT_EQ(InitialPacket::apply(packet, connection(), nullptr, &error), c.written)
            << error.errorMessage().toStdString();
        PersistentRecord::uncacheAllModels();
        const auto other = MyDataDocumentTrace::initWithMapAndPda(90, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(other) << "the other document's trace is kept";
        EXPECT_EQ(other->status(), 1);
        EXPECT_EQ(other->mark(), "777");
        if (c.written) {
            EXPECT_EQ(count("select mark from mydata_document_trace where map = ? and status = 1", {c.map}),
                      QString::fromLatin1(c.mark).toLongLong());
            continue;
        }
        EXPECT_EQ(error.messageTranslationKey(), "alertMessageSyncPacketRowRefused");
        EXPECT_EQ(error.arguments().value(0), "mydata_document_trace") << "the refusal names what it refused";
        EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1"), 1);
        EXPECT_EQ(count("select ifnull(status, 9) from mydata_document_trace where map = 91"), -1);
        EXPECT_EQ(count("select count(1) from mydata_document_trace where map = 92"), 0);
    }
    EXPECT_EQ(count("select count(1) from mydata_document_trace_log"), logRows)
        << "a received row goes back to no back office";
}
