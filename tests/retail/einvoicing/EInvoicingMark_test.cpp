// A provider's mark authenticates a document only when it is a whole number above 0 of at most 18 digits
// that no other document holds; anything else leaves the document to be sent, with its JSON, its answer
// logged and a reason the history shows. A refusal keeps no mark.
#include "EInvoicingFixture.h"

#include "support/ClosedPort.h"
#include "support/EInvoicingResendHere.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/print/fiscal/EInvoicingSendQuestion.h"
#include "retail/shared/MyDataService.h"
#include "core/SettingsBundle.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <functional>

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
        {"the same mark written with a zero", R"({"success":true,"signature":"S2b","mark":"0777"})", "",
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
    EXPECT_TRUE(first.error_text.startsWith(translated("labelEInvoicingOutcomeUnknown"))) << first.error_text.toStdString();
    EXPECT_TRUE(first.error_text.contains(translated("messageEInvoicingMarkOfAnotherDocument")));

    PersistentRecord::uncacheAllModels();
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        SCOPED_TRACE(c.what);
        const auto trace = MyDataDocumentTrace::initWithMapAndPda(i + 1, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(trace);
        EXPECT_EQ(trace->mark(), QString::fromLatin1(c.mark));
        if (QByteArray(c.mark).isEmpty()) {
            EXPECT_EQ(trace->status(), 0) << "not registered plainly";
            EXPECT_FALSE(trace->send_data().isEmpty()) << "its JSON kept for the next post";
        } else {
            EXPECT_EQ(trace->status(), 1);
        }
        if (c.reason) {
            EXPECT_TRUE(trace->isOutcomeUnknown()) << trace->message().toStdString();
            EXPECT_TRUE(trace->message().contains(translated(c.reason))) << trace->message().toStdString();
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
    EXPECT_TRUE(error.errorMessage().contains(translated("messageEInvoicingMarkOfAnotherDocument")))
        << error.errorMessage().toStdString();
    EXPECT_TRUE(error.isWarning());
    EXPECT_TRUE(answer && answer->isOutcomeUnknown()) << "sent, its outcome unknown: never offered again";
    ASSERT_TRUE(answer);
    Error saveError;
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(answer, &saveError));
    const auto stored = storedTrace(*sale);
    EXPECT_EQ(stored->status(), 0);
    EXPECT_TRUE(stored->isOutcomeUnknown());
    EXPECT_TRUE(stored->mark().isEmpty());
    EXPECT_FALSE(stored->send_data().isEmpty());
    EXPECT_EQ(stored->get_data(), R"({"success":true,"signature":"S1","uid":"U1","mark":777})") << "the answer as it came";
    EXPECT_EQ(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value().size(), 1);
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
    const auto stored = MyDataDocumentTrace::initWithMapAndPda(5, QStringLiteral("PDA01")).value();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status(), 0);
    EXPECT_TRUE(stored->mark().isEmpty());
    EXPECT_EQ(stored->send_data(), trace->send_data());
    EXPECT_TRUE(stored->isOutcomeUnknown());
    EXPECT_TRUE(stored->message().contains(translated("messageEInvoicingMarkOfAnotherDocument")));
    EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty());
    EInvoicingAnswerJournal::close();

    db.exec("UPDATE mydata_document_trace SET status = 2 WHERE map = 5");
    PersistentRecord::uncacheAllModels();
    const auto held = MyDataDocumentTrace::initWithMapAndPda(5, QStringLiteral("PDA01")).value();
    Error error;
    EXPECT_FALSE(held->enterMarkOfHeldDocument(QStringLiteral("0777"), &error));
    EXPECT_EQ(error.messageTranslationKey(), "messageMarkHeldByAnotherDocument");
    EXPECT_EQ(count("select status from mydata_document_trace where map = 5"), 2);
    EXPECT_TRUE(held->enterMarkOfHeldDocument(QStringLiteral("778"), &error));
    EXPECT_EQ(count("select mark from mydata_document_trace where map = 5"), 778);
}

namespace {

// One road a mark takes into the database, for one document (`map`): the provider's answer to the sale's
// own send, to its "send again" after a refusal, or to the resend, an answer a journal kept (from this build
// or the last) replayed at the start, or the cashier's typing for a document the platform holds. `given` is
// the mark as the answer's JSON writes it (null: an answer that claims success with no mark at all).
enum class Road { SaleSend, SendAgain, Resend, JournalReplay, TypedEntry };

const QByteArray RefusalBeforeSendAgain =
    R"({"success":false,"message":"An earlier refusal","errors":["an earlier reason"]})";

struct MarkCase {
    const char* what;
    const char* before; // given first to another document by the same road (it must take its canonical form)
    const char* given;
    const char* stored; // empty: none, and the document stays to be sent
    const char* reason; // the reason the road gives when nothing is stored
};

const char* const Impossible = "messageEInvoicingMarkImpossible";
const char* const Taken = "messageEInvoicingMarkOfAnotherDocument";

const QList<MarkCase>& markCases()
{
    static const QList<MarkCase> cases = {
        {"mark 0", nullptr, "0", "", Impossible},
        {"a negative mark", nullptr, "-5", "", Impossible},
        {"19 digits", nullptr, "1234567890123456789", "", Impossible},
        {"a fraction", nullptr, "12.5", "", Impossible},
        {"a word", nullptr, "\"abc\"", "", Impossible},
        {"success without a mark", nullptr, nullptr, "", Impossible},
        {"888 after 000000000000000888", "\"000000000000000888\"", "888", "", Taken},
        {"0887 after 887", "887", "\"0887\"", "", Taken},
        {"886, held by another document", nullptr, "886", "", Taken},
        {"a mark with zeros, alone", nullptr, "\"000000000000000890\"", "890", nullptr},
        {"a mark", nullptr, "891", "891", nullptr},
    };
    return cases;
}

// The text a journal or a cashier holds for a mark written so in JSON.
QString markText(const char* given)
{
    if (!given)
        return QString();
    const QString json = QString::fromLatin1(given);
    return json.startsWith(QLatin1Char('"')) ? json.mid(1).chopped(1) : json;
}

QByteArray answerGiving(const char* given, qint64 map)
{
    QByteArray body = R"({"success":true,"signature":"S)" + QByteArray::number(map) + R"(","uid":"U)"
        + QByteArray::number(map) + '"';
    if (given)
        body += QByteArray(R"(,"mark":)") + given;
    return body + '}';
}

class MarkRoadTest : public EInvoicingTest, public ::testing::WithParamInterface<Road> {
protected:
    // Brings `given` to document `map` by the road; the error the road reports.
    Error bring(qint64 map, const char* given)
    {
        switch (GetParam()) {
        case Road::SaleSend:
            return bySale(map, given);
        case Road::SendAgain:
            return bySale(map, given, true);
        case Road::Resend:
            return byResend(map, given);
        case Road::JournalReplay:
            return byJournal(map, given);
        case Road::TypedEntry:
            return byTyping(map, given);
        }
        return Error();
    }

    Error bySale(qint64 map, const char* given, bool again = false)
    {
        return sendSale(map, answerGiving(given, map), again);
    }

    // The sale's own send answered with `body` (empty: as the provider's mode says); `again`: its "send
    // again" after a first send the provider refused, as the status screen does.
    Error sendSale(qint64 map, const QByteArray& body, bool again, const std::function<void()>& beforePost = {})
    {
        auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}},
                                 QString(), map);
        if (again) {
            provider.queueAnswerBodies({RefusalBeforeSendAgain});
            const Error refused = sendSaleOnce(sale);
            EXPECT_EQ(refused.code(), 0) << "the first send was refused";
        }
        if (beforePost)
            beforePost();
        if (!body.isEmpty())
            provider.queueAnswerBodies({body});
        return sendSaleOnce(sale);
    }

    Error sendSaleOnce(const std::shared_ptr<SalesTransactionObject>& sale)
    {
        int calls = 0;
        Error error;
        std::shared_ptr<MyDataDocumentTrace> answer;
        EInvoicingMethods::sendInvoicingDataForTranObject(sale, [&](bool, const Error& e, const std::shared_ptr<MyDataDocumentTrace>& t) {
            ++calls;
            error = e;
            answer = t;
        });
        QDeadlineTimer deadline(20000);
        while (calls == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(calls, 1);
        lastAnswer = answer;
        if (answer) {
            Error saveError;
            EXPECT_TRUE(sale->updateMyDataDocumentTraceWithError(answer, &saveError)) << saveError.detail().toStdString();
        }
        return error;
    }

    // The answer the last sale's send completed with.
    std::shared_ptr<MyDataDocumentTrace> lastAnswer;

    Error byResend(qint64 map, const char* given)
    {
        return resend(map, answerGiving(given, map));
    }

    Error resend(qint64 map, const QByteArray& body, const std::function<void()>& beforePost = {})
    {
        unsentTrace(map, -1, QStringLiteral("S-%1").arg(map), QStringLiteral("2024-03-15 10:00:00.000"));
        // What an earlier attempt left: this one's words and answer replace it.
        db.exec("UPDATE mydata_document_trace SET message = 'An earlier reason', get_data = '{\"earlier\":1}' "
                "WHERE map = ?",
                {map});
        if (beforePost)
            beforePost();
        if (!body.isEmpty())
            provider.queueAnswerBodies({body});
        const SynchroStatus status = runEInvoicingResendHere();
        return status.status == -1 ? Error::errorWithText(status.error_text, status.error_code) : Error();
    }

    // The answer a post brought, kept by the thread that received it while nobody stored it (the till
    // quit while it was due), then stored by the next start.
    Error replay(qint64 map, const QByteArray& body, const std::function<void()>& beforePost)
    {
        const auto trace = unsentTrace(map, -1, QStringLiteral("S-%1").arg(map), QStringLiteral("2024-03-15 10:00:00.000"));
        db.exec("UPDATE mydata_document_trace SET message = 'An earlier reason' WHERE map = ?", {map});
        db.exec("INSERT INTO dt (map, pda, doccode, seq_nr) VALUES (?, 'PDA01', 'ALP', ?)", {map, map});
        EXPECT_TRUE(EInvoicingAnswerJournal::open());
        beforePost();
        if (!body.isEmpty())
            provider.queueAnswerBodies({body});
        Error error;
        EInvoicingMethods::sendJSONDataForInvoicing(trace->send_data().toUtf8(),
                                                    MyDataService::cachedMyDataService(QStringLiteral("SRV")), &error,
                                                    BackgroundTask(), trace.get());
        // The next start.
        EInvoicingAnswerJournal::close();
        PersistentRecord::uncacheAllModels();
        EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread());
        EInvoicingAnswerJournal::close();
        return error;
    }

    Error byJournal(qint64 map, const char* given)
    {
        const auto trace = unsentTrace(map, -1, QStringLiteral("S-%1").arg(map), QStringLiteral("2024-03-15 10:00:00.000"));
        db.exec("INSERT INTO dt (map, pda, doccode, seq_nr) VALUES (?, 'PDA01', 'ALP', ?)", {map, map});
        EXPECT_TRUE(EInvoicingAnswerJournal::open());
        auto kept = MyDataDocumentTrace::create();
        kept->copyAllFromModel(*trace);
        kept->setStatus(1);
        kept->setMark(markText(given));
        kept->setSignature(QStringLiteral("S%1").arg(map));
        EXPECT_TRUE(EInvoicingAnswerJournal::keep(*kept));
        // The next start.
        EInvoicingAnswerJournal::close();
        PersistentRecord::uncacheAllModels();
        QStringList refused;
        EInvoicingPacket::storeJournaledAnswers(DatabaseConnection::forCurrentThread(), &refused);
        EInvoicingAnswerJournal::close();
        EXPECT_TRUE(EInvoicingAnswerJournal::open());
        EXPECT_TRUE(EInvoicingAnswerJournal::answers().isEmpty()) << "stored either way, not replayed again";
        EInvoicingAnswerJournal::close();
        if (refused.isEmpty())
            return Error();
        EXPECT_EQ(refused.size(), 1);
        EXPECT_TRUE(refused.value(0).startsWith(QStringLiteral("ALP %1 (").arg(map)))
            << "the start names the document, with its series: " << refused.value(0).toStdString();
        return Error::errorWithText(EInvoicingPacket::journalMarksRefusedText(refused));
    }

    Error byTyping(qint64 map, const char* given)
    {
        db.exec("INSERT INTO mydata_document_trace (map, pda, mydata_service, status, canceled, curdate) "
                "VALUES (?, 'PDA01', 'SRV', 2, 0, '2024-03-15 10:00:00.000')",
                {map});
        PersistentRecord::uncacheAllModels();
        const auto held = MyDataDocumentTrace::initWithMapAndPda(map, QStringLiteral("PDA01")).value();
        Error error;
        if (held)
            held->enterMarkOfHeldDocument(markText(given), &error);
        return error;
    }
};

} // namespace

TEST_P(MarkRoadTest, OnlyAValidMarkNoOtherDocumentHoldsInAnyFormIsStored)
{
    storeAuthenticated(db, 90, QStringLiteral("886"));
    qint64 map = 1000;
    for (const MarkCase& c : markCases()) {
        SCOPED_TRACE(c.what);
        if (c.before) {
            const qint64 first = ++map;
            const Error error = bring(first, c.before);
            EXPECT_FALSE(error) << error.errorMessage().toStdString();
            PersistentRecord::uncacheAllModels();
            const auto stored = MyDataDocumentTrace::initWithMapAndPda(first, QStringLiteral("PDA01")).value();
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->status(), 1);
            EXPECT_EQ(stored->mark(), markText(c.before).remove(QRegularExpression(QStringLiteral("^0+"))))
                << "stored in its canonical form";
        }
        const qint64 document = ++map;
        const Error error = bring(document, c.given);
        PersistentRecord::uncacheAllModels();
        const auto stored = MyDataDocumentTrace::initWithMapAndPda(document, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->mark(), QString::fromLatin1(c.stored));
        if (*c.stored) {
            EXPECT_FALSE(error) << error.errorMessage().toStdString();
            EXPECT_EQ(stored->status(), 1);
            continue;
        }
        ASSERT_TRUE(error) << "the road says so";
        if (GetParam() == Road::TypedEntry) {
            // Refused as typed, the document still waits for its mark.
            EXPECT_EQ(error.messageTranslationKey(),
                      c.reason == Impossible ? "messageMarkInvalid" : "messageMarkHeldByAnotherDocument");
            EXPECT_EQ(stored->status(), 2);
            continue;
        }
        EXPECT_EQ(stored->status(), 0) << "sent, outcome unknown: the next post says it is a repeat";
        EXPECT_TRUE(stored->isOutcomeUnknown()) << stored->message().toStdString();
        EXPECT_TRUE(stored->message().contains(translated(c.reason))) << "the history shows why: "
                                                                        << stored->message().toStdString();
        EXPECT_FALSE(stored->send_data().isEmpty()) << "its JSON kept for the next post";
        // Later posts of the resend concern later cases only.
        db.exec("UPDATE mydata_document_trace SET canceled = 1 WHERE map = ?", {document});
    }
    for (const char* mark : {"888", "887"})
        EXPECT_EQ(count("select count(1) from mydata_document_trace where status = 1 and ltrim(mark, '0') = ?",
                        {QString::fromLatin1(mark)}),
                  1)
            << "one document holds " << mark << ", however written";
}

namespace {

// How the provider answered a post, and what the document's trace must then say. `body`: the answer's JSON
// (before any mode); `stored` and `delayed`: its status and the next post's "isDelayedCode"; `reason`: "?"
// for "sent, outcome unknown", "@key" for our text, else the provider's words; `registered`: the provider
// took the document, so that the next post is its duplicate.
struct AnswerCase {
    const char* what;
    FakeEInvoicingProvider::Mode mode;
    QByteArray body;
    qint64 stored;
    const char* reason;
    qint64 delayed;
    bool registered;
};

// The mark of another document here (stored before the cases run).
const char* const OtherDocumentsMark = "400000000000885";

using Mode = FakeEInvoicingProvider::Mode;
// The provider takes a request and answers only once released: past the limit of 1 s.
const Mode Late = Mode(-1);
// Nobody listens at the provider's address.
const Mode Nobody = Mode(-2);

const QList<AnswerCase>& answerCases()
{
    static const QList<AnswerCase> cases = {
        {"in time", Mode::Accept, {}, 1, "", 0, true},
        {"late, past the limit", Late, {}, -1, "?", 1, true},
        {"unreadable", Mode::Unreadable, {}, 0, "?", 2, false},
        {"no success at all", Mode::Accept, R"({"message":"Queued"})", 0, "?", 2, false},
        // Accepted, or said so without saying it plainly: the post went out and came back, so whether the
        // platform registered the document is not known. Never told as not registered, never offered again.
        {"accepted with a mark that is no mark", Mode::Accept, R"({"success":true,"signature":"SX","mark":"abc"})", 0,
         "?", 2, false},
        {"accepted with another document's mark", Mode::Accept,
         QByteArray(R"({"success":true,"signature":"SY","mark":)") + OtherDocumentsMark + '}', 0, "?", 2, false},
        {"a success that is no boolean", Mode::Accept, R"({"success":"yes","signature":"SZ","mark":400000000000886})",
         0, "?", 2, false},
        {"refused", Mode::Refuse, {}, 0, "Validation failed:", 2, false},
        {"refused without words", Mode::Accept, R"({"success":false})", 0, "@messageEInvoicingRefusedWithoutReason", 2,
         false},
        {"HTTP 500 with its words", Mode::HttpServerError, {}, 0, "Internal error", 2, false},
        {"HTTP 502", Mode::HttpBadGateway, {}, -1, "@alertMessageEInvoicingHttpStatus", 1, false},
        {"cut off", Mode::Cut, {}, -1, "?", 1, true},
        {"closed without a word", Mode::Close, {}, -1, "?", 1, false},
        {"nobody there", Nobody, {}, -1, "@alertMessageEInvoicingUnreachable", 1, false},
    };
    return cases;
}

} // namespace

// Every answer a provider can give, on every road a post takes: the trace keeps the platform's code, this
// attempt's reason in words (nothing of an earlier attempt) and the answer as it came, the change log the
// back office takes says the same, and the next post carries the "isDelayedCode" of that code. A post that
// went out and brought no answer plainly registering the document is "sent, outcome unknown", the receipt's
// completion asks nothing about it, and the next post settles it.
TEST_P(MarkRoadTest, EveryAnswerIsStoredWithItsCodeAndItsOwnReason)
{
    if (GetParam() == Road::TypedEntry)
        GTEST_SKIP() << "no post on this road";
    SettingsBundle::writeToSettingsValueForKey(1.0, EInvoicingMethods::TimeoutKey);
    // Held for the whole test: a port only probed and let go may meanwhile be another test's peer.
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString nobodyUrl = QStringLiteral("http://127.0.0.1:%1/invoices").arg(closed.port());
    storeAuthenticated(db, 90, QString::fromLatin1(OtherDocumentsMark));
    qint64 map = 3000;
    for (const AnswerCase& c : answerCases()) {
        SCOPED_TRACE(c.what);
        const qint64 document = ++map;
        const auto beforePost = [&] {
            if (c.mode == Late)
                provider.holdAnswers(true);
            else if (c.mode == Nobody)
                db.exec("UPDATE mydata_service SET url_rest_api = ?", {nobodyUrl});
            else
                provider.setMode(c.mode);
            PersistentRecord::uncacheAllModels();
        };

        Error error;
        switch (GetParam()) {
        case Road::SaleSend:
        case Road::SendAgain:
            error = sendSale(document, c.body, GetParam() == Road::SendAgain, beforePost);
            break;
        case Road::Resend:
            error = resend(document, c.body, beforePost);
            break;
        case Road::JournalReplay:
            error = replay(document, c.body, beforePost);
            break;
        case Road::TypedEntry:
            break;
        }
        provider.holdAnswers(false);
        provider.releaseHeldAnswers();
        provider.setMode(Mode::Accept);
        db.exec("UPDATE mydata_service SET url_rest_api = ?", {provider.invoicesUrl()});
        PersistentRecord::uncacheAllModels();

        const auto stored = MyDataDocumentTrace::initWithMapAndPda(document, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(stored);
        const qint64 status = c.stored;
        const qint64 delayed = c.delayed;
        EXPECT_EQ(stored->status(), status) << stored->message().toStdString();
        if (GetParam() != Road::JournalReplay && status != 1) {
            EXPECT_TRUE(error) << "the road says so";
        }
        const QString reason = QString::fromUtf8(c.reason);
        if (reason == QLatin1String("?")) {
            EXPECT_TRUE(stored->isOutcomeUnknown()) << stored->message().toStdString();
            EXPECT_TRUE(stored->message().contains(translated("alertMessageEInvoicingOutcomeSettles")))
                << "the cashier is told what settles it";
            if (GetParam() != Road::JournalReplay) {
                EXPECT_EQ(error.errorMessage(), stored->message()) << "the cashier reads the stored reason";
            }
        } else if (reason.startsWith(QLatin1Char('@'))) {
            EXPECT_TRUE(stored->message().startsWith(translated(c.reason + 1).section(QLatin1Char('%'), 0, 0)))
                << stored->message().toStdString();
            EXPECT_FALSE(stored->isOutcomeUnknown());
        } else if (reason.isEmpty()) {
            EXPECT_TRUE(stored->message().isEmpty()) << stored->message().toStdString();
        } else {
            EXPECT_TRUE(stored->message().startsWith(reason)) << stored->message().toStdString();
            EXPECT_FALSE(stored->isOutcomeUnknown());
        }
        EXPECT_FALSE(stored->message().contains(QStringLiteral("earlier"))) << "nothing of the earlier attempt";
        EXPECT_FALSE(stored->get_data().contains(QStringLiteral("earlier")));
        if (!c.body.isEmpty() && status != 1) {
            EXPECT_EQ(stored->get_data(), QString::fromUtf8(c.body)) << "the answer as it came";
        }
        EXPECT_EQ(stored->getIsDelayedCodeStatus(), delayed);
        if (GetParam() == Road::SaleSend || GetParam() == Road::SendAgain) {
            // What the receipt's completion makes of it: the send is offered again only when the document was
            // plainly not registered.
            const auto question = EInvoicingSendQuestion::afterSend(error, lastAnswer.get(), stored.get(), Error());
            EXPECT_EQ(question.kind, status == 1                    ? EInvoicingSendQuestion::None
                                         : reason == QLatin1String("?") ? EInvoicingSendQuestion::Tell
                                                                        : EInvoicingSendQuestion::OfferSendAgain)
                << question.message.toStdString();
            if (reason == QLatin1String("?")) {
                EXPECT_TRUE(question.message.startsWith(translated("labelEInvoicingOutcomeUnknown")))
                    << question.message.toStdString();
            }
        }

        // The change log the back office takes says the same, in the platform's codes.
        const Rows log = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("select status, message from mydata_document_trace_log where map = ? "
                           "order by log_id desc limit 1"),
            {document});
        ASSERT_EQ(log.size(), 1) << "written by every save";
        EXPECT_EQ(log.first().value(QStringLiteral("status")).toLongLong(), status);
        EXPECT_EQ(log.first().value(QStringLiteral("message")).toString(), stored->message());

        if (status == 1) {
            EXPECT_TRUE(MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value().isEmpty());
            continue;
        }
        // The next post: its "isDelayedCode" is the stored code's; a document the provider took is its
        // duplicate (the cashier then enters its mark), any other is authenticated.
        const int posts = provider.postCount();
        runEInvoicingResendHere();
        ASSERT_EQ(provider.postCount(), posts + 1);
        EXPECT_EQ(parse(provider.receivedRequests().last().body).value(QStringLiteral("isDelayedCode")).toInt(), delayed);
        PersistentRecord::uncacheAllModels();
        const auto settled = MyDataDocumentTrace::initWithMapAndPda(document, QStringLiteral("PDA01")).value();
        ASSERT_TRUE(settled);
        EXPECT_EQ(settled->status(), c.registered ? 2 : 1) << settled->message().toStdString();
        db.exec("UPDATE mydata_document_trace SET canceled = 1 WHERE map = ?", {document});
    }
    EXPECT_EQ(count("select count(1) from mydata_document_trace_log where status not in (-2, -1, 0, 1, 2)"), 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, MarkRoadTest,
                         ::testing::Values(Road::SaleSend, Road::SendAgain, Road::Resend, Road::JournalReplay,
                                           Road::TypedEntry),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             switch (info.param) {
                             case Road::SaleSend:
                                 return std::string("SaleSend");
                             case Road::SendAgain:
                                 return std::string("SendAgain");
                             case Road::Resend:
                                 return std::string("Resend");
                             case Road::JournalReplay:
                                 return std::string("JournalReplay");
                             case Road::TypedEntry:
                                 return std::string("TypedEntry");
                             }
                             return std::string();
                         });
