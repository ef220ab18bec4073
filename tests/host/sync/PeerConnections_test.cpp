#include "SyncTestEnvironment.h"

#include "peers/FakeEInvoicingProvider.h"
#include "peers/LoopbackHttpProxy.h"
#include "peers/LoopbackTlsIdentity.h"
#include "peers/MisbehavingPeer.h"
#include "sync/BoundedReply.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

// The proxy variables libcurl reads, set for one test and put back afterwards.
class ProxyVariables {
public:
    explicit ProxyVariables(const QList<QPair<const char*, QString>>& values)
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY"}) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        for (const auto& [name, value] : values)
            qputenv(name, value.toUtf8());
    }
    ~ProxyVariables()
    {
        for (const Saved& s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> m_saved;
};

// The certificate the provider serves over TLS in these tests, trusted once for the whole program.
const LoopbackTlsIdentity& trustedIdentity()
{
    static const LoopbackTlsIdentity identity = [] {
        LoopbackTlsIdentity made = LoopbackTlsIdentity::generate();
        BoundedReply::trustCertificates(made.certificatePem);
        return made;
    }();
    return identity;
}

PeerRequest invoicePost(const FakeEInvoicingProvider& provider, int number)
{
    PeerRequest request = PeerRequest::postJson(
        QUrl(provider.invoicesUrl()),
        "{\"issuer\":{\"vat\":\"123456789\"},\"series\":\"A\",\"number\":\"" + QByteArray::number(number) + "\"}");
    request.setRawHeader("Accept", "text/plain");
    return request;
}

bool startProvider(FakeEInvoicingProvider& provider, bool tls)
{
    if (tls) {
        const LoopbackTlsIdentity& identity = trustedIdentity();
        if (identity.certificatePem.isEmpty())
            return false;
        provider.useTls(identity.certificatePem, identity.privateKeyPem);
    }
    return provider.start();
}

} // namespace

TEST(PeerConnections, TenSendsToOnePeerShareOneConnection)
{
    SyncTestEnvironment env;
    ProxyVariables direct({});
    struct Case {
        const char* name;
        bool tls;
        bool peerKeeps;
        int connections;
    } cases[] = {
        {"http", false, true, 1},
        {"https", true, true, 1},
        {"a peer that closes after each answer", true, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEInvoicingProvider provider;
        provider.setKeepsConnections(c.peerKeeps);
        ASSERT_TRUE(startProvider(provider, c.tls));
        for (int i = 1; i <= 10; ++i) {
            const BoundedReplyResult result = BoundedReply::send(invoicePost(provider, i), 10000, 1 << 20);
            ASSERT_EQ(result.outcome, BoundedReplyResult::Complete) << result.failure.toStdString();
            EXPECT_EQ(result.httpStatus, 200);
            EXPECT_TRUE(result.body.contains("\"success\":true")) << result.body.constData();
        }
        EXPECT_EQ(provider.postCount(), 10);
        EXPECT_EQ(provider.acceptedConnections(), c.connections);
    }
}

TEST(PeerConnections, GoesThroughTheProxyTheEnvironmentNames)
{
    SyncTestEnvironment env;
    struct Case {
        const char* name;
        bool tls;
        const char* variable;
        bool peerInNoProxy;
        bool proxied;
    } cases[] = {
        {"http through http_proxy", false, "http_proxy", false, true},
        {"https through https_proxy", true, "https_proxy", false, true},
        {"https through HTTPS_PROXY", true, "HTTPS_PROXY", false, true},
        {"https through all_proxy", true, "all_proxy", false, true},
        {"a peer named in no_proxy", true, "https_proxy", true, false},
        // Not read in capitals: a web server's environment may carry it from a request's "Proxy:" header.
        {"HTTP_PROXY", false, "HTTP_PROXY", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpProxy proxy;
        ASSERT_TRUE(proxy.start());
        FakeEInvoicingProvider provider;
        ASSERT_TRUE(startProvider(provider, c.tls));
        QList<QPair<const char*, QString>> variables{{c.variable, proxy.url()}};
        if (c.peerInNoProxy)
            variables.append({"no_proxy", QStringLiteral("localhost,127.0.0.1")});
        ProxyVariables set(variables);

        const BoundedReplyResult result = BoundedReply::send(invoicePost(provider, 1), 10000, 1 << 20);
        ASSERT_EQ(result.outcome, BoundedReplyResult::Complete) << result.failure.toStdString();
        EXPECT_TRUE(result.body.contains("\"success\":true")) << result.body.constData();
        EXPECT_EQ(provider.postCount(), 1);
        const QString carried = c.tls ? QStringLiteral("CONNECT 127.0.0.1:%1").arg(provider.port())
                                      : QStringLiteral("POST %1").arg(provider.invoicesUrl());
        EXPECT_EQ(proxy.requests(), c.proxied ? QStringList{carried} : QStringList());
    }
}

TEST(PeerConnections, KeepsTheProxyPasswordOutOfTheFailure)
{
    SyncTestEnvironment env;
    ProxyVariables set({{"https_proxy", QStringLiteral("http://shop:pr0xy-secret@127.0.0.1:%1")
                                            .arg(SyncTestEnvironment::closedPort())}});
    const BoundedReplyResult result = BoundedReply::send(
        PeerRequest(QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(SyncTestEnvironment::closedPort()))), 5000);
    EXPECT_EQ(result.outcome, BoundedReplyResult::NetworkError);
    EXPECT_FALSE(result.failure.isEmpty());
    EXPECT_FALSE(result.failure.contains(QStringLiteral("pr0xy-secret"))) << result.failure.toStdString();
}

TEST(PeerConnections, SendsNothingItShouldNot)
{
    SyncTestEnvironment env;
    ProxyVariables direct({});
    trustedIdentity();
    // A certificate nobody was told to trust.
    const LoopbackTlsIdentity stranger = LoopbackTlsIdentity::generate();
    FakeEInvoicingProvider unknown;
    unknown.useTls(stranger.certificatePem, stranger.privateKeyPem);
    ASSERT_TRUE(unknown.start());
    BoundedReplyResult result = BoundedReply::send(invoicePost(unknown, 1), 10000);
    EXPECT_EQ(result.outcome, BoundedReplyResult::NetworkError);
    EXPECT_EQ(unknown.postCount(), 0);

    // A header value with a line break would add a header of its own.
    FakeEInvoicingProvider provider;
    ASSERT_TRUE(provider.start());
    PeerRequest request = invoicePost(provider, 1);
    request.setRawHeader("APIKey", "key\r\nX-Injected: 1");
    result = BoundedReply::send(request, 10000);
    EXPECT_EQ(result.outcome, BoundedReplyResult::NetworkError);
    EXPECT_EQ(provider.postCount(), 0);

    // A user and password written into the address stay here.
    request = invoicePost(provider, 1);
    request.url.setUserInfo(QStringLiteral("shop:addr-secret"));
    result = BoundedReply::send(request, 10000);
    EXPECT_EQ(result.outcome, BoundedReplyResult::Complete) << result.failure.toStdString();
    ASSERT_EQ(provider.postCount(), 1);
    EXPECT_FALSE(provider.receivedRequests().constFirst().headers.contains("authorization"));
}

TEST(PeerConnections, AWaitOnTheGuiThreadLeavesOtherExchangesRunning)
{
    SyncTestEnvironment env;
    ProxyVariables direct({});
    FakeEInvoicingProvider provider;
    ASSERT_TRUE(provider.start());
    MisbehavingPeer slow;
    ASSERT_TRUE(slow.start());
    slow.dripRawAndClose("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", 20);

    // Started here and answered slowly; its completion waits on the same thread once more.
    bool asyncEnded = false;
    BoundedReplyResult slowResult;
    BoundedReplyResult nested;
    BoundedReply::sendAsync(PeerRequest(QUrl(slow.url() + QStringLiteral("/x"))), 10000, 1 << 20, nullptr,
                            [&](const BoundedReplyResult& r) {
        slowResult = r;
        nested = BoundedReply::send(invoicePost(provider, 2), 5000);
        asyncEnded = true;
    });
    // Waits on this thread while the slow exchange runs.
    const BoundedReplyResult meanwhile = BoundedReply::send(invoicePost(provider, 1), 5000);
    EXPECT_EQ(meanwhile.outcome, BoundedReplyResult::Complete) << meanwhile.failure.toStdString();

    const QDeadlineTimer deadline(15000);
    while (!asyncEnded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(asyncEnded);
    EXPECT_EQ(slowResult.outcome, BoundedReplyResult::Complete) << slowResult.failure.toStdString();
    EXPECT_EQ(slowResult.body, QByteArray("{}"));
    EXPECT_EQ(nested.outcome, BoundedReplyResult::Complete) << nested.failure.toStdString();
    EXPECT_EQ(provider.postCount(), 2);
}
