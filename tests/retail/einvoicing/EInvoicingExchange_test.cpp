/*
 * Drives the sending of invoice JSON to a fake provider and checks what is left behind: the
 * trace's status, mark and message, the Error, and the requests the provider received. Some tests
 * post JSON directly and get the trace back, one feeds answer bodies straight to the parser, and
 * others send a whole sale and receive the result through a completion. Each test begins with the
 * rows and running provider set up by the fixture. A test that changes mydata_service by SQL drops
 * the cached models before the next send, so that the change is read.
 */
#include "EInvoicingFixture.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/MyDataService.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>

using Mode = FakeEInvoicingProvider::Mode;

namespace {

// Looks up the SRV row of the fixture anew at each call instead of keeping a pointer, so a test
// can edit that row, uncache the models and get the new values from the same call.
std::shared_ptr<MyDataService> exchangeService()
{
    return MyDataService::cachedMyDataService(QStringLiteral("SRV"));
}

// Runs the event loop in slices of at most 20 ms until the condition holds or the time is up. A
// blocking wait would not do: the completion is delivered on this thread and needs its events
// processed.
bool waitUntil(const std::function<bool()>& done, int ms = QtWaitsForGtest::kDefaultWaitMs)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a result that arrived in the last slice still counts
    // although the deadline has passed.
    return done();
}

// What a completion delivered. The call count is kept apart from the values because a second call
// would overwrite them unseen; the tests expect exactly 1.
struct Outcome {
    int calls = 0;
    bool sent = false;
    Error error;
    std::shared_ptr<MyDataDocumentTrace> trace;
    bool onGuiThread = false;
};

// The returned callback holds a reference to the Outcome, not a copy, so the Outcome must outlive
// the send it is given to.
EInvoicingMethods::Completion recordInto(Outcome& o)
{
    return [&o](bool sent, const Error& error, const std::shared_ptr<MyDataDocumentTrace>& trace) {
        ++o.calls;
        o.sent = sent;
        o.error = error;
        o.trace = trace;
        // Taken inside the callback, since the thread it runs on can't be found out afterwards.
        o.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
}

} // namespace

TEST_F(EInvoicingTest, CaseCAnswersReadThroughTheProvider)
{
    const QByteArray json = "{\"series\":\"A\",\"number\":\"1\"}";
    // One provider behaviour and what must come of it: the trace's status, its message and the
    // code of the Error.
    struct Case {
        Mode mode;
        qint64 status;
        // Three forms: "?" expects an unknown outcome with whatever text was stored, a leading "@"
        // names a translation key whose text must open the message, and anything else is the exact
        // message, the empty one included.
        const char* message;
        qint64 errorCode; // 99: no error
    };
    const QList<Case> cases = {
        {Mode::Accept, 1, "", 99},
        {Mode::Refuse, 0, "Validation failed:\n [101 : Invalid VAT]\n [errorMessage : Bad request]:\n [E1]", 0},
        // A post that went out and brought no answer saying yes or no: its outcome is unknown, in the
        // platform's codes (-1 without an answer, 0 with an unreadable one), never called refused nor not sent,
        // and the reason is stored with the attempt.
        {Mode::Close, -1, "?", -1},
        {Mode::Cut, -1, "?", -1},
        {Mode::HttpBadGateway, -1, "@alertMessageEInvoicingHttpStatus", -1},
        {Mode::HttpServerError, 0, "Internal error", 0},
        {Mode::Unreadable, 0, "?", 0},
        // Already held by the platform: not sent again, the cashier told (no question to try again).
        {Mode::Duplicate, 2, "Duplicate document:\n [228 : Duplicate entity]", 2},
    };
    for (const Case& c : cases) {
        // Set per case, not queued: the network layer posts again once when a connection closes unanswered.
        provider.setMode(c.mode);
        Error error;
        const auto trace = EInvoicingMethods::sendJSONDataForInvoicing(json, exchangeService(), &error);
        ASSERT_TRUE(trace);
        const std::string name = FakeEInvoicingProvider::nameOfMode(c.mode).toStdString();
        EXPECT_EQ(trace->status(), c.status) << name;
        const QString message = QString::fromUtf8(c.message);
        if (message == QLatin1String("?")) {
            EXPECT_TRUE(trace->isOutcomeUnknown()) << name << ": " << trace->message().toStdString();
            EXPECT_EQ(trace->message(), error.errorMessage()) << name << ": the cashier reads the stored reason";
        } else if (message.startsWith(QLatin1Char('@'))) {
            // The mid(1) drops the "@", and section keeps the translation up to its first "%", so
            // the test doesn't depend on what is filled into the placeholder.
            EXPECT_TRUE(trace->message().startsWith(Language::translate(message.mid(1)).section(QLatin1Char('%'), 0, 0)))
                << name << ": " << trace->message().toStdString();
            // A 502 shares status -1 with the lost connections but is not an unknown outcome. The
            // status alone therefore doesn't tell the two apart; isOutcomeUnknown must be asked.
            EXPECT_FALSE(trace->isOutcomeUnknown()) << name;
        } else {
            EXPECT_EQ(trace->message(), message) << name;
            EXPECT_FALSE(trace->isOutcomeUnknown()) << name;
        }
        EXPECT_EQ(trace->mydata_service(), "SRV");
        EXPECT_EQ(trace->canceled(), 0);
        if (c.errorCode == 99) {
            EXPECT_FALSE(error) << name;
            EXPECT_EQ(trace->mark(), "400000000000001");
            EXPECT_FALSE(trace->signature().isEmpty());
            EXPECT_FALSE(trace->get_data().isEmpty()) << "kept until the trace is stored";
        } else {
            EXPECT_EQ(error.code(), c.errorCode) << name;
            // Of the failures only the duplicate, status 2, is no warning; the others, with status
            // 0 or -1, are.
            EXPECT_EQ(error.isWarning(), c.status != 2) << name;
            EXPECT_FALSE(error.errorMessage().isEmpty()) << name;
            EXPECT_EQ(trace->send_data(), QString::fromUtf8(json)) << "kept for the resend";
        }
    }
    const auto requests = provider.receivedRequests();
    // At least one request per case rather than exactly one, because a connection closed
    // unanswered may be posted again by the network layer.
    ASSERT_GE(requests.size(), cases.size());
    // The first request belongs to the Accept case. Header names are looked up in lower case, and
    // the content length is the byte count of the JSON, 27 here.
    EXPECT_EQ(requests.first().headers.value("accept"), "text/plain");
    EXPECT_EQ(requests.first().headers.value("content-type"), "application/json");
    EXPECT_EQ(requests.first().headers.value("content-length"), QByteArray::number(json.size()));
    EXPECT_EQ(requests.first().headers.value("apikey"), "secret");
}

TEST_F(EInvoicingTest, AnswerBodiesTakeTheirRoad)
{
    // An answer body and the trace it must lead to. The refusal key also picks the branch of
    // checks below: one of the three keys named next means an unknown outcome, the default a plain
    // refusal.
    struct Case {
        QByteArray body;
        bool requestError;
        qint64 status;
        const char* mark;
        const char* refusal = "alertMessageCommunicationProblem"; // the error of status 0
    };
    const char* impossible = "messageEInvoicingMarkImpossible";
    const char* unclear = "messageEInvoicingSuccessUnclear";
    const char* unknown = "labelEInvoicingOutcomeUnknown";
    // Two MiB that are not JSON: a large unreadable answer must end like a short one, and still be
    // kept whole in get_data.
    const QByteArray junk(2 * 1024 * 1024, '\x7f');
    // A mark may come as a number or as a string, and without any "success" a usable mark is
    // enough. For "success", 1 counts as true and 0 as false, while 5, null and the string "true"
    // are unclear. Error key 228, as number or string, turns a refusal into status 2. At the limit
    // of length, 18 digits pass and 19 don't; 1e20 would have 21.
    const QList<Case> cases = {
        {R"({"success":true,"signature":"S1","uid":"U1","mark":400001234567890})", false, 1, "400001234567890"},
        {R"({"signature":"S1","mark":400001234567890})", false, 1, "400001234567890"},
        // Authenticated means a usable mark came: no mark, a mark that is no number, or a "success" that
        // says otherwise registers nothing plainly, and the document is sent again, its outcome unknown.
        {R"({"success":true})", false, 0, "", impossible},
        {R"({"success":1})", false, 0, "", impossible},
        {R"({"success":true,"mark":"abc"})", false, 0, "", impossible},
        // A mark is a whole number above 0 of at most 18 digits; a refusal keeps none.
        {R"({"success":true,"signature":"S1","mark":0})", false, 0, "", impossible},
        {R"({"success":true,"signature":"S1","mark":-5})", false, 0, "", impossible},
        {R"({"success":true,"mark":"1234567890123456789"})", false, 0, "", impossible},
        {R"({"success":true,"mark":1e20})", false, 0, "", impossible},
        {R"({"success":true,"mark":777.5})", false, 0, "", impossible},
        {R"({"success":true,"mark":true})", false, 0, "", impossible},
        {R"({"success":true,"mark":"123456789012345678"})", false, 1, "123456789012345678"},
        {R"({"success":false,"mark":888})", false, 0, ""},
        {R"({"success":false,"message":"Duplicate","mark":888,"myDataErrors":[{"key":228,"value":"Duplicate"}]})",
         false, 2, ""},
        {R"({"success":true,"mark":400001234567890})", false, 1, "400001234567890"},
        {R"({"success":1,"mark":"400001234567890"})", false, 1, "400001234567890"},
        {R"({"success":false,"signature":"S1","mark":400001234567890})", false, 0, ""},
        {R"({"success":false,"message":"Duplicate document","myDataErrors":[{"key":"228","value":"Duplicate entity"}]})",
         false, 2, ""},
        {R"({"success":false,"myDataErrors":[{"key":228,"value":"Duplicate"}]})", false, 2, ""},
        // A "success" neither true nor false is no answer either way: its outcome unknown, and said why.
        {R"({"success":"true","signature":"S1","mark":400001234567890})", false, 0, "", unclear},
        {R"({"success":5})", false, 0, "", unclear},
        {R"({"success":null})", false, 0, "", unclear},
        {R"({"success":0})", false, 0, ""},
        {R"({"success":false})", false, 0, ""},
        // Neither yes nor no: the platform's code of an answer without authentication (0), its outcome
        // unknown, as after a lost connection.
        {R"({})", false, 0, "", unknown},
        {R"([{"success":true}])", false, 0, "", unknown},
        {"<html>502</html>", false, 0, "", unknown},
        {junk, false, 0, "", unknown},
        {R"({"signature":"S1","mark":"not a number"})", false, 0, "", impossible},
        {R"({"signature":"S1","mark":"400001234567890"})", false, 1, "400001234567890"},
        {"", false, 0, "", unknown},
        {R"({"success":true,"signature":"S1","mark":1})", true, 0, "1"}, // a request error wins; it has no message
    };
    for (const Case& c : cases) {
        // A new trace and Error for each row, so a mark or message left by an earlier row can't
        // make a later one pass.
        auto trace = MyDataDocumentTrace::initWithDefaultValues();
        Error error;
        // The -1 given here is what the trace must show as its status below.
        const Error requestError = c.requestError ? Error::errorWithText(QStringLiteral("HTTP 500"), -1)
                                                  : Error();
        // Called directly, with no request made: the body and the request error stand in for what
        // the network would have brought.
        EInvoicingMethods::updateMyDataDocumentTraceFromResponseData(trace.get(), exchangeService(), c.body, requestError, &error);
        // Cut to 60 bytes so that a failure on the 2 MiB row doesn't flood the output.
        const std::string name = c.body.left(60).toStdString();
        // The raw body of the answer, whatever it was, until the trace is stored.
        EXPECT_EQ(trace->get_data(), QString::fromUtf8(c.body)) << name;
        // A request error decides before the body does: status and message come from the error,
        // although this body says success and brings a mark. The checks further down are about the
        // body, so the row ends here.
        if (c.requestError) {
            EXPECT_EQ(trace->status(), -1) << name;
            EXPECT_EQ(trace->message(), "HTTP 500") << name << ": the attempt's reason is stored";
            continue;
        }
        EXPECT_EQ(trace->status(), c.status) << name;
        EXPECT_EQ(trace->mark(), QString::fromLatin1(c.mark)) << name;
        EXPECT_EQ(bool(error), c.status != 1) << name;
        if (c.status != 1) {
            EXPECT_FALSE(trace->message().isEmpty()) << name << ": every failed attempt says why";
        }
        // Wrapped in a QByteArray so that == compares the text; between two plain char pointers it
        // would compare addresses.
        const QByteArray refusal(c.refusal);
        if (refusal == unknown || refusal == impossible || refusal == unclear) {
            EXPECT_TRUE(trace->isOutcomeUnknown()) << name;
            EXPECT_EQ(trace->outcome(), EInvoicingOutcome::Unknown) << name;
            EXPECT_EQ(error.code(), 0) << name;
            EXPECT_TRUE(error.isWarning()) << name;
            EXPECT_EQ(trace->message(), error.errorMessage()) << name << ": the details say the outcome is unknown";
            EXPECT_TRUE(trace->message().startsWith(Language::translate(QStringLiteral("labelEInvoicingOutcomeUnknown"))))
                << name;
            // The message opens with the unknown-outcome label and then gives the reason. Where
            // the label is itself the expected key there is no further reason to look for.
            if (refusal != unknown) {
                EXPECT_TRUE(trace->message().contains(Language::translate(QString::fromLatin1(c.refusal))))
                    << name << ": " << trace->message().toStdString();
            }
            // An unknown outcome with status 0 gives 2 here, while the time-out test, with status
            // -1, gives 1.
            EXPECT_EQ(trace->getIsDelayedCodeStatus(), 2) << name;
            continue;
        }
        EXPECT_FALSE(trace->isOutcomeUnknown()) << name;
        if (c.status == 0) {
            EXPECT_EQ(error.messageTranslationKey(), c.refusal) << name;
            EXPECT_EQ(error.isWarning(), true) << name;
        }
        if (c.status == 0) {
            EXPECT_EQ(trace->outcome(), EInvoicingOutcome::Refused) << name;
        }
        // Only these two bodies refuse with neither a message nor an error list, so the text must
        // be supplied on this side.
        if (c.body == R"({"success":false})" || c.body == R"({"success":0})") {
            EXPECT_EQ(trace->message(), Language::translate(QStringLiteral("messageEInvoicingRefusedWithoutReason")))
                << name << ": a refusal without words says so";
        }
        EXPECT_TRUE(trace->upddate().isValid()) << name << ": the attempt's time is kept";
        // The key identifies our own wording, and the platform's word must appear within it. One
        // row has no "message" at all, so there "Duplicate" can only come from the value in
        // myDataErrors.
        if (c.status == 2) {
            EXPECT_EQ(error.messageTranslationKey(), "alertMessageEInvoicingAlreadyHeld") << name;
            EXPECT_TRUE(error.errorMessage().contains("Duplicate")) << name;
        }
    }
}

TEST_F(EInvoicingTest, SilentProviderFailsWithinTheTimeOut)
{
    // One second instead of the default keeps the test short and shows that the setting is obeyed.
    // The fixture's TearDown removes it again.
    SettingsBundle::writeToSettingsValueForKey(1.0, EInvoicingMethods::TimeoutKey);
    provider.setMode(Mode::Silent);
    Error error;
    const auto trace = EInvoicingMethods::sendJSONDataForInvoicing("{}", exchangeService(), &error);
    ASSERT_TRUE(trace);
    // Given up at the setting's limit, not the default's: the message names the second waited, and says
    // the document went out with its outcome unknown.
    EXPECT_EQ(error.errorMessage(),
              EInvoicingMethods::outcomeUnknownText(
                  Language::translate(QStringLiteral("alertMessageEInvoicingNoAnswerWithin")).arg(QStringLiteral("1"))));
    EXPECT_EQ(trace->status(), -1);
    EXPECT_TRUE(trace->isOutcomeUnknown());
    EXPECT_EQ(trace->getIsDelayedCodeStatus(), 1);
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.messageTranslationKey(), QString()) << "a plain text made from the request error";
    EXPECT_FALSE(error.errorMessage().isEmpty());
}

TEST_F(EInvoicingTest, KeyGoesOnlyWhereSetAndAWrongOneIsRefused)
{
    db.exec("UPDATE mydata_service SET apikey = 'wrong'");
    // The row was changed behind the models' back; without this the send could still use the key
    // read earlier.
    PersistentRecord::uncacheAllModels();
    Error error;
    auto trace = EInvoicingMethods::sendJSONDataForInvoicing("{}", exchangeService(), &error);
    // Unlike the 502 without an answer of the platform, a 401 that carries a message is read as a
    // refusal, so the status is 0 and not -1.
    EXPECT_EQ(trace->status(), 0) << "401 with a message";
    // The key travels in a header only. These three fields are stored or shown, so it must not
    // turn up in them, even when the key is the cause of the failure.
    EXPECT_FALSE(trace->send_data().contains("wrong"));
    EXPECT_FALSE(trace->get_data().contains("wrong"));
    EXPECT_FALSE(trace->message().contains("wrong"));

    db.exec("UPDATE mydata_service SET apikey = NULL");
    PersistentRecord::uncacheAllModels();
    // The provider now expects no key, so the send succeeds and the last request can be checked
    // for a missing header, not an empty one.
    provider.setExpectedApiKey(QString());
    trace = EInvoicingMethods::sendJSONDataForInvoicing("{}", exchangeService(), &error);
    EXPECT_EQ(trace->status(), 1);
    EXPECT_FALSE(provider.receivedRequests().last().headers.contains("apikey"));
}

TEST_F(EInvoicingTest, DebugModeKeepsTheExchangeOfAnAuthenticatedDocument)
{
    // The fixture sets debug_mode to 0; with 1 the JSON sent and the raw answer must remain on the
    // trace even after success.
    db.exec("UPDATE mydata_service SET debug_mode = 1");
    PersistentRecord::uncacheAllModels();
    Error error;
    const auto trace = EInvoicingMethods::sendJSONDataForInvoicing("{\"a\":1}", exchangeService(), &error);
    EXPECT_EQ(trace->status(), 1);
    EXPECT_EQ(trace->send_data(), "{\"a\":1}");
    EXPECT_TRUE(trace->get_data().contains("signature"));
}

TEST_F(EInvoicingTest, SaleSendCompletesOnceOnTheGuiThreadAndIsSaved)
{
    auto sale = caseASale();
    Outcome o;
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, recordInto(o));
    // No events have been processed since the call, so a completion counted here would mean that
    // it was called from within the send.
    EXPECT_EQ(o.calls, 0) << "returns at once";
    // A document being sent is known by its map and pda together. The entry must be gone once the
    // completion has run, as checked below, or the document could not be sent again.
    EXPECT_TRUE(EInvoicingMethods::isSendingDocument(240315104207250LL, "PDA01"));

    // A second send of the same document while the first is out: refused, no request.
    Outcome second;
    // This refusal arrives before the call returns, without the event loop, which is why it can be
    // checked at once. The first send goes on undisturbed.
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, recordInto(second));
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(second.sent);
    EXPECT_EQ(second.error.messageTranslationKey(), "alertMessageEInvoicingInProgress");

    ASSERT_TRUE(waitUntil([&] { return o.calls > 0; }));
    // One more round of events gives a wrongly queued second completion the chance to show up
    // before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.sent);
    EXPECT_TRUE(o.onGuiThread);
    EXPECT_FALSE(o.error);
    ASSERT_TRUE(o.trace);
    EXPECT_EQ(o.trace->status(), 1);
    // One post for two calls: the refused second send never reached the provider.
    EXPECT_EQ(provider.postCount(), 1);
    EXPECT_FALSE(EInvoicingMethods::isSendingDocument(240315104207250LL, "PDA01"));
    const QJsonObject sent = parse(provider.receivedRequests().first().body);
    // Made up of the fixture's store 001, register 02, document ALP and register series A.
    EXPECT_EQ(sent.value("series").toString(), "00102ALPA");

    Error error;
    // The completion only hands over the trace; storing it is a separate step taken by the caller.
    // The checks that follow read the row back from the database.
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(o.trace, &error));
    EXPECT_EQ(storedTrace(*sale)->status(), 1);
    EXPECT_EQ(storedTrace(*sale)->mark(), "400000000000001");
    EXPECT_TRUE(storedTrace(*sale)->send_data().isEmpty()) << "stored without its JSON outside debug mode";
    EXPECT_TRUE(storedTrace(*sale)->get_data().isEmpty()) << "and without the raw answer";

    // Authenticated: at once, NO, nothing sent.
    Outcome third;
    // Works from the trace just stored. The completion comes at once with no error and no trace,
    // which sets this case apart from a failure.
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, recordInto(third));
    EXPECT_EQ(third.calls, 1);
    EXPECT_FALSE(third.sent);
    EXPECT_FALSE(third.error);
    EXPECT_FALSE(third.trace);
    EXPECT_EQ(provider.postCount(), 1);
}

TEST_F(EInvoicingTest, SaleSettledElsewhereIsNotSentAgain)
{
    auto sale = caseASale();
    // Makes the sale load its trace before the row changes, so that it holds an outdated "not
    // sent" copy when the send begins.
    ASSERT_TRUE(sale->myDataDocumentTrace());
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, canceled) "
            "VALUES (?, 'PDA01', 'SRV', 1, 0)", {240315104207250LL});
    Outcome o;
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, recordInto(o));
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(provider.postCount(), 0);
    // The sale's own trace has caught up with the row, so the send looked at the database and not
    // only at the copy in memory.
    EXPECT_TRUE(sale->myDataDocumentTrace()->hasBeenAuthenticated());
}

TEST_F(EInvoicingTest, ConfigurationFailuresNeverReachTheNetwork)
{
    // Case B's variant: no issuer VAT number. The document is incomplete: status -2, no JSON kept.
    db.exec("UPDATE mydata_service SET vatnumber = ''");
    // Must come before the sale is made, because finalising it already builds the JSON from the
    // service's data.
    PersistentRecord::uncacheAllModels();
    auto sale = caseASale();
    Outcome o;
    EInvoicingMethods::sendInvoicingDataForTranObject(sale, recordInto(o));
    // The completion has run by the time the call returns, so there is nothing to wait for.
    ASSERT_EQ(o.calls, 1);
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(o.error.code(), -2);
    ASSERT_TRUE(o.trace);
    EXPECT_EQ(o.trace->status(), -2);
    // The message ends with the name of the missing field in brackets on a line of its own; the
    // empty URL below is reported in the same way.
    EXPECT_TRUE(o.trace->message().endsWith("\n(issuerVat)"));
    EXPECT_TRUE(o.trace->send_data().isEmpty());

    // No URL: status -2, the JSON stays for a later resend.
    db.exec("UPDATE mydata_service SET vatnumber = '123456789', url_rest_api = ''");
    PersistentRecord::uncacheAllModels();
    Outcome p;
    // A second document needs its own map, since map and pda identify the trace. One X at 6.20 is
    // paid by 6.20 in cash.
    auto other = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}},
                              QString(), 240315104207300LL);
    EInvoicingMethods::sendInvoicingDataForTranObject(other, recordInto(p));
    ASSERT_EQ(p.calls, 1);
    EXPECT_EQ(p.trace->status(), -2);
    EXPECT_TRUE(p.trace->message().endsWith("\n(url_rest_api)"));
    EXPECT_FALSE(p.trace->send_data().isEmpty());
    // Counts for both sends above.
    EXPECT_EQ(provider.postCount(), 0);
}

// A document finished and killed before the provider answered: its trace was written with it, "not sent",
// holding its JSON, so the resend posts it; a document cancelled before its send is not posted.
TEST_F(EInvoicingTest, AFinishedDocumentIsInTheResendSetUntilItsAnswerIsStored)
{
    // Finalising the sale is enough to write the trace; no send is started in this test.
    auto sale = caseASale();
    const auto trace = storedTrace(*sale);
    ASSERT_TRUE(trace) << "written in the finalising transaction";
    EXPECT_EQ(trace->status(), -2);
    EXPECT_EQ(trace->mydata_service(), "SRV");
    EXPECT_EQ(parse(trace->send_data().toUtf8()).value("series").toString(), "00102ALPA");
    const auto unsent = MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr).value();
    // Exactly one: the resend set holds the document that has its JSON stored and status -2.
    ASSERT_EQ(unsent.size(), 1);
    EXPECT_EQ(unsent.first()->map(), sale->dt()->map());
    EXPECT_EQ(provider.postCount(), 0);

    // An incomplete document is "not sent" with its reason, and has nothing to resend.
    db.exec("UPDATE mydata_service SET vatnumber = ''");
    PersistentRecord::uncacheAllModels();
    auto incomplete = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 1}}, {{QStringLiteral("01"), 6.20}},
                                   QString(), 240315104207999LL);
    // The missing VAT number doesn't stop the sale from being finalised, which finishedSale
    // checks; it shows only in the trace.
    const auto incompleteTrace = storedTrace(*incomplete);
    ASSERT_TRUE(incompleteTrace);
    EXPECT_EQ(incompleteTrace->status(), -2);
    EXPECT_TRUE(incompleteTrace->send_data().isEmpty());
    EXPECT_FALSE(incompleteTrace->message().isEmpty());
}
