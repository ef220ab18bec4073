#include "SyncTestEnvironment.h"

#include "peers/MisbehavingPeer.h"
#include "sync/BackOfficeSettings.h"
#include "sync/BoundedReply.h"
#include "sync/JSON.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace {

BoundedReplyResult fetch(const QString& url, qint64 maxBytes, int timeoutMs = 10000, bool post = false)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(url + QStringLiteral("/x")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(post ? manager.post(request, QByteArrayLiteral("{}")) : manager.get(request));
    return BoundedReply::read(reply.get(), timeoutMs, maxBytes);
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
    // Stopped near the cap (what the sockets hold aside), long before the peer's own limit.
    EXPECT_LT(peer.bytesSent(), 64 << 20);

    // A request with a body: Qt 6 buffers its answer past the read buffer, so the download progress stops
    // it at the cap, long before the time limit (how far Qt's network thread read ahead by then depends on
    // the machine's load, so it is not measured here).
    MisbehavingPeer postPeer;
    ASSERT_TRUE(postPeer.start());
    postPeer.sendWithoutEnd();
    const BoundedReplyResult posted = fetch(postPeer.url(), 1 << 20, 10000, true);
    EXPECT_EQ(posted.outcome, BoundedReplyResult::TooLarge);
    EXPECT_TRUE(posted.body.isEmpty());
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.sendRawAndClose(c.raw);
        const BoundedReplyResult result = fetch(peer.url(), c.cap);
        EXPECT_EQ(result.outcome, c.outcome) << result.failure.toStdString();
        if (c.outcome == BoundedReplyResult::Complete) {
            EXPECT_EQ(result.httpStatus, 200);
            EXPECT_EQ(result.body, c.raw.mid(c.raw.indexOf("\r\n\r\n") + 4));
        } else {
            EXPECT_TRUE(result.body.isEmpty());
            EXPECT_TRUE(result.error);
        }
    }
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
    EXPECT_TRUE(error.messageTranslationKey() == QStringLiteral("alertMessageAnswerTooLarge")
                || error.messageTranslationKey() == QStringLiteral("alertMessageBackOfficeUnreachable"))
        << error.messageTranslationKey().toStdString();

    // Rows promised by Content-Length but cut off are not taken for an answer without rows.
    peer.sendRawAndClose(answer("Content-Length: 200\r\n", "{\"rows\":[[\"1[:]CR01\"]"));
    error = Error();
    EXPECT_TRUE(JSON::getStatementsForQuery(QStringLiteral("EXEC spc_x"), &error).isEmpty());
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageAnswerIncomplete"));
}
