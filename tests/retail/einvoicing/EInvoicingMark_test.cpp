// A provider's mark authenticates a document only when it is a whole number above 0 of at most 18 digits
// that no other document holds; anything else leaves the document to be sent, with its JSON, its answer
// logged and a reason the history shows. A refusal keeps no mark.
#include "EInvoicingFixture.h"

#include "support/EInvoicingResendHere.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shell/MyDataDocumentTrace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

QString translated(const char* key)
{
    return Language::translate(QString::fromLatin1(key));
}

// Another document, authenticated earlier with this mark.
void storeAuthenticated(TempDatabase& db, qint64 map, const QString& mark)
{
    db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, mark, canceled, curdate) "
            "VALUES (?, 'PDA01', 'SRV', 1, ?, 0, '2024-03-14 10:00:00.000')",
            {map, mark});
}

} // namespace

TEST_F(EInvoicingTest, OnlyAPossibleMarkOfItsOwnAuthenticatesAResentDocument)
{
    storeAuthenticated(db, 90, QStringLiteral("500000000000001"));
    struct Case {
        const char* what;
        QByteArray answer;
        const char* mark;   // stored; empty: none
        const char* reason; // our text first in the message; null: the provider's words alone
    };
    const QList<Case> cases = {
        {"a mark", R"({"success":true,"signature":"S1","mark":777})", "777", nullptr},
        {"the same mark for a second document", R"({"success":true,"signature":"S2","mark":777})", "",
         "messageEInvoicingMarkOfAnotherDocument"},
        {"a mark another document holds", R"({"success":true,"signature":"S3","mark":500000000000001})", "",
         "messageEInvoicingMarkOfAnotherDocument"},
        {"mark 0", R"({"success":true,"signature":"S4","mark":0})", "", "messageEInvoicingMarkImpossible"},
        {"a negative mark", R"({"success":true,"signature":"S5","mark":-5})", "", "messageEInvoicingMarkImpossible"},
        {"a mark of 19 digits", R"({"success":true,"signature":"S6","mark":1234567890123456789})", "",
         "messageEInvoicingMarkImpossible"},
        {"a fraction", R"({"signature":"S7","mark":"12.5"})", "", "messageEInvoicingMarkImpossible"},
        {"a refusal with a mark", R"({"success":false,"message":"Refused","mark":888})", "", nullptr},
    };
    // Posted newest first: document i+1 is the i-th post.
    QList<QByteArray> answers;
    for (int i = 0; i < cases.size(); ++i) {
        unsentTrace(i + 1, -1, QStringLiteral("S-%1").arg(i + 1),
                    QStringLiteral("2024-03-15 10:%1:00.000").arg(59 - i, 2, 10, QLatin1Char('0')));
        answers << cases.at(i).answer;
    }
    provider.queueAnswerBodies(answers);

    const SynchroStatus first = runEInvoicingResendHere();
    ASSERT_EQ(provider.postCount(), cases.size());
    EXPECT_EQ(first.status, -1);
    EXPECT_EQ(first.error_text, translated("messageEInvoicingMarkOfAnotherDocument"));

    PersistentRecord::uncacheAllModels();
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        SCOPED_TRACE(c.what);
        const auto trace = MyDataDocumentTrace::initWithMapAndPda(i + 1, QStringLiteral("PDA01"));
        ASSERT_TRUE(trace);
        EXPECT_EQ(trace->mark(), QString::fromLatin1(c.mark));
        if (QByteArray(c.mark).isEmpty()) {
            EXPECT_EQ(trace->status(), 0) << "shown as not sent";
            EXPECT_FALSE(trace->send_data().isEmpty()) << "its JSON kept for the next post";
        } else {
            EXPECT_EQ(trace->status(), 1);
        }
        if (c.reason) {
            EXPECT_TRUE(trace->message().startsWith(translated(c.reason))) << trace->message().toStdString();
        } else if (c.mark[0] == 0) {
            EXPECT_EQ(trace->message(), "Refused");
        }
    }
    EXPECT_EQ(count("select count(1) from mydata_document_trace where mark = '777'"), 1);

    // Every document without a mark of its own is posted again, and takes the one it is given.
    const SynchroStatus second = runEInvoicingResendHere();
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(provider.postCount(), 2 * cases.size() - 1);
    EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1 and map between 1 and 99"),
              cases.size() + 1);
    EXPECT_EQ(count("select count(distinct mark) from mydata_document_trace where status = 1"), cases.size() + 1);
}

TEST_F(EInvoicingTest, ASaleGivenAnotherDocumentsMarkIsToldAndStaysToBeSent)
{
    storeAuthenticated(db, 90, QStringLiteral("777"));
    provider.queueAnswerBodies({R"({"success":true,"signature":"S1","uid":"U1","mark":777})"});
    auto sale = caseASale();
    int calls = 0;
    Error error;
    std::shared_ptr<MyDataDocumentTrace> answer;
    EInvoicingMethods::sendInvoicingDataForTranObject(
        sale, [&](bool, const Error& e, const std::shared_ptr<MyDataDocumentTrace>& t) {
            ++calls;
            error = e;
            answer = t;
        });
    QDeadlineTimer deadline(10000);
    while (calls == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(error.messageTranslationKey(), "messageEInvoicingMarkOfAnotherDocument");
    EXPECT_TRUE(error.isWarning()) << "the cashier may send it again";
    ASSERT_TRUE(answer);
    Error saveError;
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(answer, &saveError));
    const auto stored = storedTrace(*sale);
    EXPECT_EQ(stored->status(), 0);
    EXPECT_TRUE(stored->mark().isEmpty());
    EXPECT_FALSE(stored->send_data().isEmpty());
    EXPECT_EQ(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).size(), 1);
}

// An answer kept on the disk by an earlier run, whose mark another document took meanwhile, is stored at the
// start as not sent, with the JSON its row holds; a cashier cannot type such a mark either.
TEST_F(EInvoicingTest, AKeptAnswerOrATypedMarkThatAnotherDocumentHoldsAuthenticatesNothing)
{
    storeAuthenticated(db, 90, QStringLiteral("777"));
    const auto trace = unsentTrace(5, -1, QStringLiteral("S-5"), QStringLiteral("2024-03-15 10:00:00.000"));
    ASSERT_TRUE(trace);
    // The start stores a kept answer only on a document of this device that the database holds.
    db.exec("INSERT INTO dt (map, pda, doccode) VALUES (5, 'PDA01', 'ALP')");
    ASSERT_TRUE(EInvoicingAnswerJournal::open());
    auto kept = MyDataDocumentTrace::create();
    kept->copyAllFromModel(*trace);
    kept->setStatus(1);
    kept->setMark(QStringLiteral("777"));
    kept->setSignature(QStringLiteral("S1"));
    ASSERT_TRUE(EInvoicingAnswerJournal::keep(*kept));
    EInvoicingAnswerJournal::close();

    EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread());
    PersistentRecord::uncacheAllModels();
    const auto stored = MyDataDocumentTrace::initWithMapAndPda(5, QStringLiteral("PDA01"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status(), 0);
    EXPECT_TRUE(stored->mark().isEmpty());
    EXPECT_EQ(stored->send_data(), trace->send_data());
    EXPECT_TRUE(stored->message().startsWith(translated("messageEInvoicingMarkOfAnotherDocument")));
    EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty());
    EInvoicingAnswerJournal::close();

    db.exec("UPDATE mydata_document_trace SET status = 2 WHERE map = 5");
    PersistentRecord::uncacheAllModels();
    const auto held = MyDataDocumentTrace::initWithMapAndPda(5, QStringLiteral("PDA01"));
    Error error;
    EXPECT_FALSE(held->enterMarkOfHeldDocument(QStringLiteral("0777"), &error));
    EXPECT_EQ(error.messageTranslationKey(), "messageMarkHeldByAnotherDocument");
    EXPECT_EQ(count("select status from mydata_document_trace where map = 5"), 2);
    EXPECT_TRUE(held->enterMarkOfHeldDocument(QStringLiteral("778"), &error));
    EXPECT_EQ(count("select mark from mydata_document_trace where map = 5"), 778);
}
