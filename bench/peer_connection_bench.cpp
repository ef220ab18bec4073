// 100 e-invoice posts to the loopback provider over TLS, once with a provider that keeps its connections
// (as HTTP/1.1 servers do) and once with one that closes each after its answer, so that every post pays a
// new connection and TLS handshake. Reused connections must make the posts at least twice as quick
// (ratio closing / keeping >= 2); the program ends with status 1 otherwise. Its files (database, settings)
// go to a temporary folder.
#include "support/CoreTestApplication.h"
#include "support/RatioReporter.h"
#include "support/TempDatabase.h"

#include "peers/FakeEInvoicingProvider.h"
#include "peers/LoopbackTlsIdentity.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/MyDataService.h"
#include "retail/shell/MyDataDocumentTrace.h"
#include "sync/BoundedReply.h"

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

void BM_HundredEInvoicePosts(benchmark::State& state)
{
    CoreTestApplication::ensure();
    const LoopbackTlsIdentity& identity = trustedIdentity();
    if (identity.certificatePem.isEmpty()) {
        state.SkipWithError("no certificate");
        return;
    }
    TempDatabase db;
    const QByteArray previousDataDir =
        qEnvironmentVariableIsSet("TAMEIO_DATA_DIR") ? qgetenv("TAMEIO_DATA_DIR") : QByteArray();
    qputenv("TAMEIO_DATA_DIR", db.dir().toUtf8());
    FakeEInvoicingProvider provider;
    provider.useTls(identity.certificatePem, identity.privateKeyPem);
    provider.setKeepsConnections(state.range(0) == 1);
    if (!provider.start()) {
        state.SkipWithError("the provider did not start");
        return;
    }
    db.exec("INSERT INTO mydata_service (code, descr, apikey, vatnumber, url_rest_api, url_doc_identification, "
            "debug_mode) VALUES ('SRV', 'Provider', 'secret', '123456789', ?, ?, 0)",
            {provider.invoicesUrl(), provider.docUrl()});
    const auto service = MyDataService::cachedMyDataService(QStringLiteral("SRV"));

    int number = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPosts; ++i) {
            const QByteArray json = "{\"issuer\":{\"vat\":\"123456789\"},\"series\":\"A\",\"number\":\""
                + QByteArray::number(++number) + "\",\"invoiceType\":\"11.1\",\"totalValue\":14.66}";
            Error error;
            const auto trace = EInvoicingMethods::sendJSONDataForInvoicing(json, service, &error);
            if (!trace || trace->status() != 1) {
                state.SkipWithError(("a post was not accepted: " + error.errorMessage()).toStdString().c_str());
                break;
            }
        }
    }
    if (previousDataDir.isNull())
        qunsetenv("TAMEIO_DATA_DIR");
    else
        qputenv("TAMEIO_DATA_DIR", previousDataDir);
}
BENCHMARK(BM_HundredEInvoicePosts)->ArgName("keeps")->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

// Reused connections make the posts at least twice as quick as a connection per post.
TAMEIO_BENCHMARK_MAIN_WITH_GOALS(ratioAtMost("BM_HundredEInvoicePosts/keeps:1/iterations:5",
                                             "BM_HundredEInvoicePosts/keeps:0/iterations:5", 0.5))
