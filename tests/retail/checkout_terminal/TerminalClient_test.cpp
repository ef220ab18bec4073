/*
 * Runs the card-terminal client against a loopback simulator and checks what it reports to its
 * delegate: which callback came, the error key and the amount. An exchange test writes the
 * terminal settings, adds an item to a sale, chooses the simulator's answer, starts the client and
 * turns the event loop until the client has ended. The recorder is handed over by address, so it
 * is declared before the client starts and must stay alive while reports can still come. Scripts
 * with a Hold step wait for the test to release them, which fixes the order of a time-out and a
 * late answer. Two tests need no exchange and check how stored settings are turned into numbers.
 */
#include "TerminalFixture.h"

#include "support/ClosedPort.h"

#include "core/SettingsBundle.h"
#include "records/Payway.h"
#include "retail/checkout/terminal/EcrProtocol.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTest>

namespace {

using Step = EcrTerminalSimulator::Step;

// Starts a sale of `amount` on a new client reporting into `out`.
QPointer<TcpSocketConnectionMethods> startSale(ClientOutcomes& out, const std::shared_ptr<SalesTransactionObject>& sale,
                                               double amount)
{
    // The client can be deleted while a test is still waiting on it. QPointer then turns null,
    // where a plain pointer would dangle.
    QPointer<TcpSocketConnectionMethods> client = TcpSocketConnectionMethods::newClient();
    // The delegate has to be set before the start, because a missing active terminal is reported
    // before the starting call returns.
    client->setSocketConnectionMethodsDelegate(&out);
    client->createTcpSocketConnectionForTransactionObjectWithPaywayAndRemainingValue(
        sale, Payway::cachedPaywayForCode("02"), amount);
    return client;
}

// Waits until the client has ended (final outcome, limit or close); bounded.
bool waitEnded(const QPointer<TcpSocketConnectionMethods>& client, int ms = 60000)
{
    // A deleted client counts as ended, and the null test comes first so that isFinished() is not
    // called on it. qWaitFor processes events while it waits, which lets the sockets and timers
    // run; it returns false when `ms` runs out.
    return QTest::qWaitFor([&] { return !client || client->isFinished(); }, ms);
}

} // namespace

using TerminalClientTest = TerminalTest;

// Plays the simulator's answer modes through one sale and expects a single final report from each,
// so an intermediate answer must not be reported as an outcome. The request is compared with the
// bytes the simulator received.
TEST_F(TerminalClientTest, RequestReachesTheTerminalByteForByteAndEachScriptIsReadOnce)
{
    useSimulator();
    auto sale = newSale();
    add(*sale, "A");
    using M = EcrTerminalSimulator::Mode;
    const struct {
        const char* name;
        M mode;
        // An empty key stands for an approval; otherwise it is the error key expected.
        const char* key;
        // The approved amount, which can be lower than the one asked for: the partial approval
        // returns 6.17 of 12.34.
        double amount;
    } cases[] = {
        {"approval", M::Approve, "", 12.34},
        {"after an intermediate answer", M::ApproveAfterIntermediate, "", 12.34},
        {"final split over two writes", M::SplitFinal, "", 12.34},
        {"intermediate and final in one write", M::MergedFinal, "", 12.34},
        {"approval of 130 bytes", M::LongApproval, "", 12.34},
        {"partial approval", M::PartialApproval, "", 6.17},
        {"declined by the bank", M::Decline, "alertMessageDeclinedByTheHost", 12.34},
        {"error answer", M::ErrorAnswer, "alertMessageSyntaxErrorInRequest", 12.34},
    };
    // The simulator keeps its received frames across the loop, so their number must equal the
    // exchanges run so far. A request sent twice would make it too high.
    int requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setMode(c.mode);
        ClientOutcomes out;
        auto client = startSale(out, sale, 12.34);
        // Copied while the client still exists, since it may be gone once the wait is over. The
        // expected frame is rebuilt from this copy.
        const TcpSocketConnectionObject request = client->socketConnectionObject();
        ASSERT_TRUE(waitEnded(client));
        ++requests;
        ASSERT_EQ(out.outcomes.size(), 1);
        EXPECT_TRUE(out.outcomes.first().sale);
        EXPECT_EQ(out.outcomes.first().key, QString::fromLatin1(c.key));
        // A refusal is judged by its key alone; the amount is checked for approvals.
        if (!*c.key) {
            // Asserted, not merely expected, because the next line dereferences the optional.
            ASSERT_TRUE(out.outcomes.first().amount);
            EXPECT_DOUBLE_EQ(*out.outcomes.first().amount, c.amount);
        }
        const QList<QByteArray> frames = terminal.receivedFrames();
        ASSERT_EQ(frames.size(), requests);
        EXPECT_EQ(frames.last(), EcrProtocol::getMessageToSendForTCPConnectionFromString(
                                     EcrProtocol::getInitialTcpConnectionMessageForTcpSocketConnectionObject(request)));
        // The first two bytes are the length prefix of the frame, so the message text starts at
        // offset 2.
        EXPECT_TRUE(frames.last().mid(2).startsWith("ECR0101A/S"));
        // The amount travels in hundredths: 12.34 becomes 1234, followed by 978, the currency in
        // the terminal entry. It is the amount asked for, so it is the same for the partial
        // approval.
        EXPECT_TRUE(frames.last().contains("/F1234:978:0/D"));
    }
}

// Covers an empty list, two active terminals and a single inactive one. The client must refuse to
// choose in these cases.
TEST_F(TerminalClientTest, NotExactlyOneActiveTerminalIsReportedBeforeTheCallReturns)
{
    auto sale = newSale();
    add(*sale, "A");
    const QString port = QString::number(terminal.port());
    const QList<QVariantList> lists = {
        {},
        {terminalEntry("One", "02", "127.0.0.1", port, "30", true), terminalEntry("Two", "03", "127.0.0.2", port, "30", true)},
        {terminalEntry("One", "02", "127.0.0.1", port, "30", false)},
    };
    for (const QVariantList& list : lists) {
        writeTerminals(list);
        ClientOutcomes out;
        auto client = startSale(out, sale, 5);
        // Checked before any event loop runs, so a report that was merely queued would fail here.
        ASSERT_EQ(out.outcomes.size(), 1);
        EXPECT_FALSE(out.outcomes.first().sale);
        EXPECT_EQ(out.outcomes.first().key, QStringLiteral("alertMessageNoPOSInitialized"));
        ASSERT_TRUE(waitEnded(client));
    }
    // Two of the lists hold an entry with the simulator's real port, so a client that dialled it
    // anyway would be counted here.
    EXPECT_EQ(terminal.connectionCount(), 0);
}

// The reply time-out is a report, not the end of the exchange. The client keeps listening, and a
// later answer arrives as a second outcome through the other callback.
TEST_F(TerminalClientTest, SilenceTimesOutOnceAndAnAnswerAfterItIsStillReported)
{
    useSimulator("1");
    auto sale = newSale();
    add(*sale, "A");
    // A refusal once the 1 s reply time-out has been reported.
    terminal.setSaleScript({Step{Step::Hold, {}, 0}, Step{Step::Write, EcrTerminalSimulator::frame("ECR0101A/S1/C05/"), 0}});
    ClientOutcomes out;
    auto client = startSale(out, sale, 12.34);
    // The answer is released only after the first report, so the time-out comes first however slow
    // the machine is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !out.outcomes.isEmpty(); }, 60000));
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(waitEnded(client));
    ASSERT_EQ(out.outcomes.size(), 2);
    // False marks the connection callback, which carries the time-out; true below marks the
    // callback that finalizes the transaction.
    EXPECT_FALSE(out.outcomes.at(0).sale);
    EXPECT_EQ(out.outcomes.at(0).key, QStringLiteral("alertMessageNoConnectionWithPOS"));
    EXPECT_TRUE(out.outcomes.at(1).sale);
    EXPECT_EQ(out.outcomes.at(1).key, QStringLiteral("alertMessageDeclinedByTheHost"));
}

TEST_F(TerminalClientTest, TheOverallLimitEndsAnExchangeThatNeverFinishes)
{
    // Sets the overall limit to 1 s. The fixture removes the key in TearDown, so the value does
    // not reach other tests.
    SettingsBundle::writeToSettingsValueForKey(1, TcpSocketConnectionMethods::ExchangeLimitSettingKey);
    // A reply time-out of 30 s is longer than the 20 s wait below, so it cannot be what ends this
    // exchange.
    useSimulator("30");
    auto sale = newSale();
    add(*sale, "A");
    // An intermediate answer disarms the reply time-out; then nothing more.
    terminal.setSaleScript({Step{Step::Write, EcrTerminalSimulator::frame("ECR0101A/S1/F1234:978:0/"), 0}});
    ClientOutcomes out;
    auto client = startSale(out, sale, 12.34);
    ASSERT_TRUE(waitEnded(client, 20000));
    ASSERT_EQ(out.outcomes.size(), 1);
    EXPECT_EQ(out.outcomes.first().key, QStringLiteral("alertMessageNoConnectionWithPOS"));
    // The client may already have been deleted; if it still exists, it must know that its request
    // went out.
    EXPECT_TRUE(client.isNull() || client->wasRequestSent());
}

// Covers a link that is closed in mid-exchange and one that is never made. Both give the same key,
// once.
TEST_F(TerminalClientTest, AClosedLinkReportsNoConnectionOnce)
{
    auto sale = newSale();
    add(*sale, "A");
    // The terminal closes after its intermediate answer.
    useSimulator("1");
    // With a reply time-out of 1 s, a timer that outlived the closed link would soon add a second
    // report.
    terminal.setMode(EcrTerminalSimulator::Mode::CloseAfterIntermediate);
    {
        ClientOutcomes out;
        auto client = startSale(out, sale, 12.34);
        ASSERT_TRUE(waitEnded(client));
        // Gone with its timers: nothing of the exchange can report a second time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, QtWaitsForGtest::kDefaultWaitMs));
        ASSERT_EQ(out.outcomes.size(), 1);
        EXPECT_EQ(out.outcomes.first().key, QStringLiteral("alertMessageNoConnectionWithPOS"));
    }
    // Nothing listens on the port: refused at once, long before the 30 s time-out.
    const ClosedPort closedPort;
    ASSERT_NE(closedPort.port(), 0);
    writeTerminals({terminalEntry("Gone", "02", "127.0.0.1", QString::number(closedPort.port()), "30", true)});
    ClientOutcomes out;
    auto client = startSale(out, sale, 12.34);
    ASSERT_TRUE(waitEnded(client, 20000));
    ASSERT_EQ(out.outcomes.size(), 1);
    EXPECT_EQ(out.outcomes.first().key, QStringLiteral("alertMessageNoConnectionWithPOS"));
    // A client already deleted passes; one that still exists must not claim to have sent a request
    // over a connection it never got.
    EXPECT_FALSE(client && client->wasRequestSent());
}

// The echo test uses the connection callback for success too: an echo that matches arrives there
// with no error, hence an empty key with `sale` false. A different text and a refused connection
// each have their own key.
TEST_F(TerminalClientTest, EchoTestReportsEveryOutcomeOnTheLink)
{
    const struct {
        const char* name;
        QByteArray echo;
        QList<Step> script;
        bool closedPort;
        const char* key;
    } cases[] = {
        {"echo", "echo", {}, false, ""},
        {"other text", "ok", {}, false, "alertMessageTerminalUnknownCode"},
        {"nothing listens", "echo", {}, true, "alertMessageNoConnectionWithPOS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setEchoAnswer(c.echo);
        const ClosedPort closed;
        const quint16 port = c.closedPort ? closed.port() : terminal.port();
        ASSERT_NE(port, 0);
        ClientOutcomes out;
        QPointer<TcpSocketConnectionMethods> client = TcpSocketConnectionMethods::newClient();
        client->setSocketConnectionMethodsDelegate(&out);
        client->testConnectionWithPOSForIpAddressAndPortWithTimeInterval("127.0.0.1", QString::number(port), 5.0);
        ASSERT_TRUE(waitEnded(client));
        ASSERT_EQ(out.outcomes.size(), 1);
        EXPECT_FALSE(out.outcomes.first().sale);
        EXPECT_EQ(out.outcomes.first().key, QString::fromLatin1(c.key));
    }
    // The first frame comes from the first case; the second case adds another, and the closed port
    // adds none.
    EXPECT_EQ(terminal.receivedFrames().first(), EcrTerminalSimulator::frame("ECR0101X/echo"));
}

// Fractions of a second are cut off, not rounded, so 2.9 gives 2 and 0.5 gives 0. Empty,
// unreadable and negative values give 0 as well.
TEST(TerminalClientSettings, TimeoutIsWholeSecondsAndPortsAreNeverWrapped)
{
    const struct { QVariant in; int seconds; } timeouts[] = {
        {QStringLiteral("2.9"), 2}, {30, 30}, {QStringLiteral("1"), 1}, {0.5, 0}, {QStringLiteral("0"), 0},
        {QString(), 0}, {QStringLiteral("abc"), 0}, {QVariant(), 0}, {-3, 0},
    };
    for (const auto& t : timeouts)
        EXPECT_EQ(TcpSocketConnectionMethods::timeoutSecondsForInterval(t.in), t.seconds) << t.in.toString().toStdString();
    // A plain conversion to 16 bits would turn 69536 into 4000 (69536 - 65536) and dial a wrong
    // but valid port. Values outside 1 to 65535 must give no port instead.
    const struct { QVariant in; std::optional<quint16> port; } ports[] = {
        {QStringLiteral("4000"), 4000}, {65535, 65535}, {1, 1}, {65536, std::nullopt}, {69536, std::nullopt},
        {0, std::nullopt}, {-1, std::nullopt}, {QStringLiteral("40a"), std::nullopt}, {QString(), std::nullopt},
    };
    for (const auto& p : ports)
        EXPECT_EQ(TcpSocketConnectionMethods::portFromValue(p.in), p.port) << p.in.toString().toStdString();
}

// Any Qt message written during the exchange is caught, whatever its category, so a line that
// carried request or reply data would fail the test.
TEST_F(TerminalClientTest, TheLogHoldsOnlyTheThreeFixedLines)
{
    useSimulator();
    auto sale = newSale();
    add(*sale, "A");
    // Static because a message handler is a plain function pointer: the lambda below cannot
    // capture, but it can use a static.
    static QStringList lines;
    // The lines are written only where the log is asked for; a till's and a test's standard error stay quiet.
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked);
        // An empty rule string clears the rule, which leaves the category at its default for the
        // second pass.
        QLoggingCategory::setFilterRules(asked ? QStringLiteral("tameio.terminal.info=true") : QString());
        lines.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
        ClientOutcomes out;
        auto client = startSale(out, sale, 12.34);
        // Kept in a variable and asserted after the handler and rules are restored. A failing
        // ASSERT leaves the function at once and would leave the handler installed for later
        // tests.
        const bool ended = waitEnded(client);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        ASSERT_TRUE(ended);
        ASSERT_EQ(out.outcomes.size(), 1);
        for (const QString& line : lines) {
            EXPECT_TRUE(line == "Connected to server" || line == "Send Data..." || line == "Receive Data...")
                << line.toStdString();
        }
        // Guards the loop above, which would also pass with no lines: the line must be there when
        // asked for and absent when not.
        EXPECT_EQ(lines.contains("Send Data..."), asked);
    }
}

// Replies as TCP may deliver them: cut anywhere, framed with a two-byte length of 256 and more (first byte
// 0x01), or bare. Each is read once, whole: 12.34 is never booked as 0.12, 56.78 never as 0.56.
TEST_F(TerminalClientTest, SplitRepliesAreReadWholeFramedOrBare)
{
    useSimulator();
    auto sale = newSale();
    add(*sale, "A");
    const QByteArray longApproval = EcrTerminalSimulator::approvalMessage("1", 1234, 300);
    // Below 256 bytes the high length byte would be zero and the case would prove nothing. A
    // length of 300 is 0x012C, so the frame starts with 0x01.
    ASSERT_GE(longApproval.size(), 256);
    const QByteArray longFrame = EcrTerminalSimulator::frame(longApproval);
    ASSERT_EQ(longFrame.at(0), char(0x01));
    const QByteArray bare = EcrTerminalSimulator::approvalMessage("1", 5678);
    // The first frame is cut right after its length bytes, the second inside its message. The bare
    // approval is cut three characters into ":5678", so its first part ends in ":56", which taken
    // alone would read as 0.56.
    const struct {
        const char* name;
        QList<Step> script;
        double amount;
    } cases[] = {
        {"frame of 300 bytes in two writes", {Step{Step::Write, longFrame.left(2), 0}, Step{Step::Pause, {}, 60},
                                              Step{Step::Write, longFrame.mid(2), 0}}, 12.34},
        {"frame of 300 bytes cut in its message", {Step{Step::Write, longFrame.left(150), 0}, Step{Step::Pause, {}, 60},
                                                   Step{Step::Write, longFrame.mid(150), 0}}, 12.34},
        {"bare approval in two writes", {Step{Step::Write, bare.left(bare.indexOf(":5678") + 3), 0},
                                         Step{Step::Pause, {}, 100}, Step{Step::Write, bare.mid(bare.indexOf(":5678") + 3), 0}},
         56.78},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setSaleScript(c.script);
        ClientOutcomes out;
        // The sale asks for 60, more than either reply approves, so the amount checked must come
        // from the reply and not from the request.
        auto client = startSale(out, sale, 60);
        ASSERT_TRUE(waitEnded(client));
        ASSERT_EQ(out.outcomes.size(), 1);
        EXPECT_TRUE(out.outcomes.first().key.isEmpty()) << out.outcomes.first().key.toStdString();
        ASSERT_TRUE(out.outcomes.first().amount);
        EXPECT_DOUBLE_EQ(*out.outcomes.first().amount, c.amount);
    }
}

// A terminal that sends only bytes nobody can read is as silent as one that sends nothing: the reply
// time-out still reports it, and the cashier hears of the unreadable replies once, not once per frame.
TEST_F(TerminalClientTest, BabbleNeitherHoldsTheCashierNorFloodsThem)
{
    // The overall limit is put far beyond the 1 s reply time-out, so the two cannot be confused in
    // the wait below.
    SettingsBundle::writeToSettingsValueForKey(30, TcpSocketConnectionMethods::ExchangeLimitSettingKey);
    useSimulator("1");
    auto sale = newSale();
    add(*sale, "A");
    // Twenty frames 50 ms apart take about 1 s, as long as the reply time-out itself. The framing
    // is correct and the text inside is not.
    QList<Step> babble;
    for (int i = 0; i < 20; ++i) {
        babble << Step{Step::Write, EcrTerminalSimulator::frame("\xff\xfe garbage"), 0} << Step{Step::Pause, {}, 50};
    }
    // Then it hangs up, once the reply time-out has been told (whatever the order a loaded machine would
    // give the two): the link ends only once every frame before it has been read.
    babble << Step{Step::Hold, {}, 0} << Step{Step::Close, {}, 0};
    terminal.setSaleScript(babble);
    ClientOutcomes out;
    auto client = startSale(out, sale, 12.34);
    // Searches the whole list, because the report of the malformed reply may come before the
    // time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(out.outcomes.cbegin(), out.outcomes.cend(),
                           [](const auto& o) { return o.key == QStringLiteral("alertMessageNoConnectionWithPOS"); });
    }, 20000)) << "the reply time-out of 1 s, not the exchange limit of 30 s";
    terminal.releaseHeldAnswer();
    // The whole babble read and the exchange gone with the link: every report it could make is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000));
    // Counts this key alone and leaves the total open, since the list also holds the time-out.
    const auto malformed = std::count_if(out.outcomes.cbegin(), out.outcomes.cend(), [](const auto& o) {
        return o.key == QStringLiteral("alertMessageTerminalMalformedReply");
    });
    EXPECT_EQ(malformed, 1);
}

// Qt timers take milliseconds in an int, at most 2147483647. A limit of 2147484 s would be
// 2147484000 ms and overflow, so 120 s is used; 86400 s still fits. Negative and unreadable values
// fall back in the same way.
TEST_F(TerminalClientTest, AnExchangeLimitTooLargeForATimerFallsBackToTheDefault)
{
    for (const auto& [stored, expected] : QList<std::pair<QVariant, int>>{
             {QVariant(86400), 86400}, {QVariant(2147484), 120}, {QVariant(QStringLiteral("3000000")), 120},
             {QVariant(-5), 120}, {QVariant(QStringLiteral("x")), 120}}) {
        SettingsBundle::writeToSettingsValueForKey(stored, TcpSocketConnectionMethods::ExchangeLimitSettingKey);
        EXPECT_EQ(TcpSocketConnectionMethods::exchangeLimitSeconds(), expected) << stored.toString().toStdString();
    }
}

// A terminal that sends its bare reply a byte at a time, slower than the pause after which a bare reply
// used to be read as it stood: the reply is assembled across the reads and read once, whole.
TEST_F(TerminalClientTest, ABareReplyDrippedSlowlyIsAssembledWhole)
{
    useSimulator();
    auto sale = newSale();
    add(*sale, "A");
    const QByteArray approval = EcrTerminalSimulator::approvalMessage("1", 5678);
    // Builds a script that sends the first `from` bytes in one write, the next `count` bytes
    // singly with 450 ms before each, and then the rest.
    const auto dripped = [](const QByteArray& text, qsizetype from, qsizetype count) {
        QList<Step> steps{Step{Step::Write, text.left(from), 0}};
        for (qsizetype i = from; i < from + count; ++i)
            steps << Step{Step::Pause, {}, 450} << Step{Step::Write, text.mid(i, 1), 0};
        // Skipped when the dripped bytes reach the end of the text, so no empty write is scripted.
        if (from + count < text.size())
            steps << Step{Step::Pause, {}, 450} << Step{Step::Write, text.mid(from + count), 0};
        return steps;
    };
    // The first approval stops after ":5" and drips "6", "7", "8" and one more character; the
    // second drips its last five. The refusal stops after "/C" and drips "0" and "5", so its code
    // is incomplete until the last byte.
    const struct {
        const char* name;
        QList<Step> script;
        const char* key;
        double amount;
    } cases[] = {
        {"approval dripped through its amount", dripped(approval, approval.indexOf(":5678") + 2, 4), "", 56.78},
        {"approval dripped through its date", dripped(approval, approval.size() - 5, 5), "", 56.78},
        {"refusal dripped through its code", dripped("ECR0101A/S1/C05", 13, 2), "alertMessageDeclinedByTheHost", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setSaleScript(c.script);
        ClientOutcomes out;
        auto client = startSale(out, sale, 60);
        // The longest scripts pause five times, 2.25 s in all, which is well inside this wait and
        // the 30 s reply time-out.
        ASSERT_TRUE(waitEnded(client, 15000));
        ASSERT_EQ(out.outcomes.size(), 1);
        EXPECT_EQ(out.outcomes.first().key, QString::fromLatin1(c.key));
        // The 0 in the refusal's row is a filler and is not compared.
        if (!*c.key) {
            ASSERT_TRUE(out.outcomes.first().amount);
            EXPECT_DOUBLE_EQ(*out.outcomes.first().amount, c.amount);
        }
    }
}
