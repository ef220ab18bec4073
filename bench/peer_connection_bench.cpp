// 100 e-invoice posts to the loopback provider over TLS, once with a provider that keeps its connections
// (as HTTP/1.1 servers do) and once with one that closes each after its answer, so that every post pays a
// new connection and TLS handshake. Reused connections must make the posts at least twice as quick
// (ratio keeping / closing <= 0.5, the two timed interleaved against two providers at once:
// support/PairedRatio.h); the program ends with status 1 otherwise. Its files (database, settings) go to a
// temporary folder.
#include "support/CoreTestApplication.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/TempDatabase.h"

#include "peers/FakeEInvoicingProvider.h"
#include "peers/LoopbackTlsIdentity.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/MyDataService.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/BoundedReply.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPosts = 100;

const LoopbackTlsIdentity& trustedIdentity()
{
    static const LoopbackTlsIdentity identity = [] {
        LoopbackTlsIdentity made = LoopbackTlsIdentity::generate();
        BoundedReply::trustCertificates(made.certificatePem);
        return made;
    }();
    return identity;
}

// A loopback provider over TLS that keeps its connections or closes each after its answer, and the
// e-invoicing service `code` pointing at it, in the database current when it was made.
struct LoopbackProvider {
    FakeEInvoicingProvider provider;
    std::shared_ptr<MyDataService> service;

    // Answers whether it started.
    bool start(TempDatabase& db, const QString& code, bool keepsConnections)
    {
        const LoopbackTlsIdentity& identity = trustedIdentity();
        if (identity.certificatePem.isEmpty())
            return false;
        provider.useTls(identity.certificatePem, identity.privateKeyPem);
        provider.setKeepsConnections(keepsConnections);
        if (!provider.start())
            return false;
        db.exec("INSERT INTO mydata_service (code, descr, apikey, vatnumber, url_rest_api, url_doc_identification, "
                "debug_mode) VALUES (?, 'Provider', 'secret', '123456789', ?, ?, 0)",
                {code, provider.invoicesUrl(), provider.docUrl()});
        service = MyDataService::cachedMyDataService(code);
        return service != nullptr;
    }
};

// The 100 posts, each a new document number; answers the error of the first not accepted, empty when all were.
QString hundredPosts(const std::shared_ptr<MyDataService>& service)
{
    static int number = 0;
    for (int i = 0; i < kPosts; ++i) {
        const QByteArray json = "{\"issuer\":{\"vat\":\"123456789\"},\"series\":\"A\",\"number\":\""
            + QByteArray::number(++number) + "\",\"invoiceType\":\"11.1\",\"totalValue\":14.66}";
        Error error;
        const auto trace = EInvoicingMethods::sendJSONDataForInvoicing(json, service, &error);
        if (!trace || trace->status() != 1)
            return QStringLiteral("a post was not accepted: ") + error.errorMessage();
    }
    return {};
}

// The program's files go to the benchmark's temporary folder while it runs.
class DataDirFor {
public:
    explicit DataDirFor(const TempDatabase& db)
        : m_previous(qEnvironmentVariableIsSet("TAMEIO_DATA_DIR") ? qgetenv("TAMEIO_DATA_DIR") : QByteArray())
    {
        qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    }
    ~DataDirFor()
    {
        if (m_previous.isNull())
            qunsetenv("TAMEIO_DATA_DIR");
        else
            qputenv("TAMEIO_DATA_DIR", m_previous);
    }

private:
    QByteArray m_previous;
};

void BM_HundredEInvoicePosts(benchmark::State& state)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    const DataDirFor dataDir(db);
    LoopbackProvider loopback;
    if (!loopback.start(db, QStringLiteral("SRV"), state.range(0) == 1)) {
        state.SkipWithError("the provider did not start");
        return;
    }
    for (auto _ : state) {
        const QString failed = hundredPosts(loopback.service);
        if (!failed.isEmpty()) {
            state.SkipWithError(failed.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_HundredEInvoicePosts)->ArgName("keeps")->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

PairedSide postsSide(const std::shared_ptr<MyDataService>& service)
{
    return {{}, [service] {
                QElapsedTimer timer;
                timer.start();
                return hundredPosts(service).isEmpty() ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
            }};
}

// A connection per post (A) against kept connections (B), interleaved: two providers, one database.
void BM_HundredEInvoicePostsPaired(benchmark::State& state)
{
    CoreTestApplication::ensure();
    TempDatabase db;
    const DataDirFor dataDir(db);
    LoopbackProvider closing, keeping;
    if (!closing.start(db, QStringLiteral("NEW"), false) || !keeping.start(db, QStringLiteral("KEPT"), true)) {
        state.SkipWithError("a provider did not start");
        return;
    }
    runPairedRatio(state, 8, 3, postsSide(closing.service), postsSide(keeping.service));
}
BENCHMARK(BM_HundredEInvoicePostsPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Reused connections make the posts at least twice as quick as a connection per post.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_HundredEInvoicePostsPaired/iterations:1", 0.5))
