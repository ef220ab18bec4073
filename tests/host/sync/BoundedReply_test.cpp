#include "SyncTestEnvironment.h"
#include "support/BackgroundIdle.h"

#include "peers/MisbehavingPeer.h"
#include "concurrent/BackgroundWork.h"
#include "sync/BackOfficeSettings.h"
#include "sync/BoundedReply.h"
#include "sync/CappedBody.h"
#include "sync/JSON.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

BoundedReplyResult fetch(const QString& url, qint64 maxBytes, int timeoutMs = 30000, bool post = false)
{
    const QUrl address(url + QStringLiteral("/x"));
    return BoundedReply::send(post ? PeerRequest::postJson(address, QByteArrayLiteral("{}")) : PeerRequest(address),
                              timeoutMs, maxBytes);
}

QByteArray answer(const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + headers + "\r\n" + body;
}

} // namespace

TEST(BoundedReply, StopsReadingAPeerThatSendsWithoutEnd)
{
    SyncTestEnvironment env;
    MisbehavingPeer peer;
    ASSERT_TRUE(peer.start());
    peer.sendWithoutEnd();
    const BoundedReplyResult result = fetch(peer.url(), 1 << 20);
    EXPECT_EQ(result.outcome, BoundedReplyResult::TooLarge);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_EQ(result.error.messageTranslationKey(), QStringLiteral("alertMessageAnswerTooLarge"));
    // Stopped near the cap (what the kernel's socket buffers hold aside), long before the peer's own limit.
    EXPECT_LT(peer.bytesSent(), 64 << 20);

    // A request with a body is held to the same bound, however busy the machine.
    MisbehavingPeer postPeer;
    ASSERT_TRUE(postPeer.start());
    postPeer.sendWithoutEnd();
    const BoundedReplyResult posted = fetch(postPeer.url(), 1 << 20, 30000, true);
    EXPECT_EQ(posted.outcome, BoundedReplyResult::TooLarge);
    EXPECT_TRUE(posted.body.isEmpty());
    EXPECT_LT(postPeer.bytesSent(), 64 << 20);
}

TEST(BoundedReply, AnswersAsTheyArrive)
{
    SyncTestEnvironment env;
    MisbehavingPeer peer;
    ASSERT_TRUE(peer.start());
    struct Case {
        const char* name;
        QByteArray raw;
        qint64 cap;
        BoundedReplyResult::Outcome outcome;
    } cases[] = {
        {"whole", answer("Content-Length: 11\r\n", "{\"rows\":[]}"), 1 << 20, BoundedReplyResult::Complete},
        {"closed early", answer("Content-Length: 400\r\n", "{\"rows\":[]}"), 1 << 20, BoundedReplyResult::Incomplete},
        {"announced too large", answer("Content-Length: 5000\r\n", QByteArray(5000, ' ')), 1000,
         BoundedReplyResult::TooLarge},
        {"exactly the cap", answer("Content-Length: 1000\r\n", QByteArray(1000, ' ')), 1000,
         BoundedReplyResult::Complete},
        {"ends at the close", answer("Connection: close\r\n", "{\"rows\":[]}"), 1 << 20, BoundedReplyResult::Complete},
        {"chunked", answer("Transfer-Encoding: chunked\r\n", "4;x=1\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\nX-T: 1\r\n\r\n"),
         1 << 20, BoundedReplyResult::Complete},
        {"chunked, closed before the last chunk", answer("Transfer-Encoding: chunked\r\n", "4\r\n{\"a\"\r\n"), 1 << 20,
         BoundedReplyResult::Incomplete},
        // The chunk's size is not held against the cap, what arrives of it is: here it stops early.
        {"chunk announced past the cap, cut", answer("Transfer-Encoding: chunked\r\n", "400\r\nxx"), 1000,
         BoundedReplyResult::Incomplete},
        {"chunk past the cap", answer("Transfer-Encoding: chunked\r\n", "400\r\n" + QByteArray(1024, 'x') + "\r\n0\r\n\r\n"),
         1000, BoundedReplyResult::TooLarge},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + answer("Content-Length: 2\r\n", "{}"), 1 << 20,
         BoundedReplyResult::Complete},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 1 << 20, BoundedReplyResult::Complete},
        {"not HTTP", "SSH-2.0-x\r\n\r\n", 1 << 20, BoundedReplyResult::NetworkError},
        {"closed without an answer", QByteArray(), 1 << 20, BoundedReplyResult::NetworkError},
        {"head cut off", "HTTP/1.1 200 OK\r\nX: " + QByteArray(100000, 'y'), 1 << 20, BoundedReplyResult::Incomplete},
        {"head line without end", "HTTP/1.1 200 OK\r\nX: " + QByteArray(300000, 'y'), 1 << 20, BoundedReplyResult::TooLarge},
        {"head lines without end", "HTTP/1.1 200 OK\r\n" + QByteArray("X-Y: 0123456789\r\n").repeated(10000), 1 << 20,
         BoundedReplyResult::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.sendRawAndClose(c.raw);
        const BoundedReplyResult result = fetch(peer.url(), c.cap);
        EXPECT_EQ(result.outcome, c.outcome) << result.failure.toStdString();
        if (c.outcome == BoundedReplyResult::Complete) {
            EXPECT_TRUE(result.httpStatus == 200 || result.httpStatus == 204) << result.httpStatus;
            const QByteArray expected = c.raw.contains("chunked") ? QByteArray("{\"a\":1}")
                : result.httpStatus == 200                ? c.raw.mid(c.raw.lastIndexOf("\r\n\r\n") + 4)
                                                          : QByteArray();
            EXPECT_EQ(result.body, expected);
        } else {
            EXPECT_TRUE(result.body.isEmpty());
            // Too large and cut answers carry the user's message; the callers word a missing answer.
            EXPECT_EQ(bool(result.error), c.outcome != BoundedReplyResult::NetworkError);
        }
    }
}

TEST(BoundedReply, TheTimeLimitCoversTheWholeExchange)
{
    SyncTestEnvironment env;
    MisbehavingPeer peer;
    ASSERT_TRUE(peer.start());
    // Each byte comes in time, the whole answer (some 60 bytes, 50 ms apart) does not.
    peer.dripRawAndClose(answer("Content-Length: 11\r\n", "{\"rows\":[]}"), 50);
    const BoundedReplyResult result = fetch(peer.url(), 1 << 20, 1000);
    EXPECT_EQ(result.outcome, BoundedReplyResult::TimedOut) << result.failure.toStdString();
    EXPECT_TRUE(result.body.isEmpty());
}

TEST(BoundedReply, BackOfficeQueriesKeepToTheCapSetting)
{
    SyncTestEnvironment env;
    MisbehavingPeer peer;
    ASSERT_TRUE(peer.start());
    env.setSetting(BackOfficeSettings::UrlKey, peer.url());
    env.setSetting(BackOfficeSettings::MaxAnswerMegabytesKey, 1);

    peer.sendWithoutEnd();
    env.setSetting(BackOfficeSettings::TimeoutKey, 3);
    Error error;
    EXPECT_TRUE(JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error).isEmpty());
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageAnswerTooLarge"));

    // Rows promised by Content-Length but cut off are not taken for an answer without rows.
    peer.sendRawAndClose(answer("Content-Length: 200\r\n", "{\"rows\":[[\"1[:]CR01\"]"));
    error = Error();
    EXPECT_TRUE(JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error).isEmpty());
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageAnswerIncomplete"));
}

// A head of endless lines is refused as a head too large, in the user's words, not as an answer over the
// body's cap (64 MB by default), which it is not.
TEST(BoundedReply, AHeadTooLargeIsReportedAsSuch)
{
    SyncTestEnvironment env;
    MisbehavingPeer peer;
    ASSERT_TRUE(peer.start());
    for (const QByteArray& head : {QByteArray("X-Y: 0123456789\r\n").repeated(100000),
                                   "X: " + QByteArray(300000, 'y') + "\r\n"}) {
        peer.sendRawAndClose(answer(head, "{}"));
        const BoundedReplyResult result = fetch(peer.url(), BoundedReply::kDefaultMaxBytes);
        EXPECT_EQ(result.outcome, BoundedReplyResult::TooLarge) << result.failure.toStdString();
        EXPECT_EQ(result.error.messageTranslationKey(), QStringLiteral("alertMessageAnswerHeadTooLarge"));
        EXPECT_TRUE(result.error.errorMessage().contains(QStringLiteral("64 KB"))) << result.error.errorMessage().toStdString();
        EXPECT_FALSE(result.error.errorMessage().contains(QStringLiteral("MB"))) << result.error.errorMessage().toStdString();
    }
}

// What an answer holds in memory stays within the cap, whatever the pieces it comes in (libcurl hands
// over at most 16 KB at a time): the buffer's room never passes the cap, and nothing past it is taken.
TEST(BoundedReply, AnAnswerNeverHoldsMoreThanTheCap)
{
    struct Case {
        qint64 cap;
        qint64 piece;
    } cases[] = {{1 << 20, 16384}, {1 << 20, 1000}, {64LL << 20, 16384}, {1000, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        CappedBody body(c.cap);
        const QByteArray piece(qsizetype(c.piece), 'x');
        qint64 taken = 0;
        while (body.append(piece.constData(), c.piece)) {
            taken += c.piece;
            ASSERT_LE(body.bytes().capacity(), c.cap);
        }
        EXPECT_EQ(body.bytes().size(), taken);
        EXPECT_GT(taken + c.piece, c.cap) << "refused only past the cap";
        EXPECT_LE(body.bytes().capacity(), c.cap);
        // The remainder up to the cap is still taken, exactly.
        const qint64 rest = c.cap - taken;
        EXPECT_TRUE(body.append(piece.constData(), rest));
        EXPECT_EQ(body.bytes().size(), c.cap);
        EXPECT_LE(body.bytes().capacity(), c.cap);
        EXPECT_FALSE(body.append("x", 1));
    }
}

// The application quits while a wait is on a peer that accepted the request and says nothing. The wait ends
// at once, the exchange is dropped (the peer sees the connection close long before the time limit), and
// what the peer then sends, or the time limit that passes, reaches nothing: the call's stack is gone.
TEST(BoundedReply, QuittingDuringTheWaitEndsItAndTheExchange)
{
    SyncTestEnvironment env;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QPointer<QTcpSocket> accepted;
    bool closedByClient = false;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        accepted = silent.nextPendingConnection();
        QObject::connect(accepted, &QTcpSocket::disconnected, &silent, [&] { closedByClient = true; });
        // The request is in; the cashier quits a moment later.
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    });
    // Far beyond the quit: a loaded machine's quit still comes first, and the exchange's end well before.
    const int limitMs = 60000;
    BoundedReplyResult result;
    bool returned = false;
    QTimer::singleShot(0, qApp, [&] {
        result = BoundedReply::send(PeerRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()))),
                                    limitMs);
        returned = true;
    });
    QCoreApplication::exec();

    ASSERT_TRUE(returned);
    // Ended by the quit, not by the time limit (that would be TimedOut).
    EXPECT_EQ(result.outcome, BoundedReplyResult::NetworkError);
    EXPECT_FALSE(result.isComplete());
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedByClient; }, limitMs / 2)) << "the exchange went on";
    if (accepted && accepted->state() == QAbstractSocket::ConnectedState)
        accepted->write(answer("Content-Length: 2\r\n", "{}"));
    // Its work has ended: no late answer or time-out can be delivered after it.
    EXPECT_TRUE(awaitBackgroundIdle(limitMs + 10000));
}
