// The customer search as the cashier types: surname prefixes (Greek, with and without accents, and
// Latin), mobile prefixes and VAT-number prefixes, over 1,000 and 100,000 customers. The searches at
// 100,000 are timed beside the reference workload (support/ReferenceWorkload.h, printed) and grow at most
// twice from 1,000 (the two catalogues searched interleaved: support/PairedRatio.h).
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"
#include "support/SampleClock.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "records/CustomerSearchCatalogue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <memory>

#include <algorithm>

namespace {

const QStringList kSurnames{QStringLiteral("Παπαδόπουλος"), QStringLiteral("Κωνσταντίνου"), QStringLiteral("Αλεξίου"),
                            QStringLiteral("Γεωργίου"),     QStringLiteral("Νικολάου"),     QStringLiteral("Konstantinou"),
                            QStringLiteral("Dimitriou"),    QStringLiteral("O'Neil")};
const QStringList kNames{QStringLiteral("Μαρία"), QStringLiteral("Γιάννης"), QStringLiteral("Ελένη"),
                         QStringLiteral("Nikos"), QStringLiteral("Helena")};

const QStringList kTyped{QStringLiteral("π"),    QStringLiteral("πα"),   QStringLiteral("παπ"), QStringLiteral("κων"),
                         QStringLiteral("κώνσ"), QStringLiteral("αλε"),  QStringLiteral("kon"), QStringLiteral("o'n"),
                         QStringLiteral("694"),  QStringLiteral("6944"), QStringLiteral("69440001"),
                         QStringLiteral("09"),   QStringLiteral("0912"), QStringLiteral("μαρ παπ")};

void fill(int count)
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    sql.transaction();
    QSqlQuery q(sql);
    q.prepare("INSERT INTO customer (code, fname, lname, mobile, afm, active) VALUES (?, ?, ?, ?, ?, 1)");
    for (int i = 0; i < count; ++i) {
        q.bindValue(0, QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
        q.bindValue(1, kNames[i % kNames.size()]);
        q.bindValue(2, kSurnames[(i / 3) % kSurnames.size()]);
        q.bindValue(3, QStringLiteral("694%1").arg(i, 7, 10, QLatin1Char('0')));
        q.bindValue(4, QStringLiteral("09%1").arg(i, 7, 10, QLatin1Char('0')));
        if (!q.exec())
            qWarning("customer not inserted: %s", qPrintable(q.lastError().text()));
    }
    sql.commit();
}

void BM_CustomerSearchAsTyped(benchmark::State& state)
{
    TempDatabase db;
    fill(int(state.range(0)));
    // Read once, as the first keystroke does.
    const CustomerSearchCatalogue catalogue = CustomerSearchCatalogue::load();
    if (catalogue.customerCount() != state.range(0)) {
        state.SkipWithError("the customers were not read");
        return;
    }
    // The list opens on a first letter before the cashier types on.
    benchmark::DoNotOptimize(catalogue.search(kTyped.first()).size());
    size_t found = 0;
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        const QString& typed = kTyped[n++ % kTyped.size()];
        const SampleClock sampleClock;
        const auto hits = catalogue.search(typed);
        const double seconds = sampleClock.seconds();
        found += size_t(hits.size());
        times.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["hits_per_search"] = times.empty() ? 0 : double(found) / double(times.size());
}

BENCHMARK(BM_CustomerSearchAsTyped)->Arg(1000)->Arg(100000)->UseManualTime()->Iterations(700)->Unit(benchmark::kMillisecond);

// The catalogue of `count` customers, read from a database of its own; a sample searches every typed text.
PairedSide catalogueSide(int count)
{
    std::shared_ptr<const CustomerSearchCatalogue> catalogue;
    {
        TempDatabase db;
        fill(count);
        catalogue = std::make_shared<const CustomerSearchCatalogue>(CustomerSearchCatalogue::load());
    }
    return {{}, [catalogue, count] {
                if (catalogue->customerCount() != count)
                    return -1.0;
                const SampleClock sampleClock;
                size_t found = 0;
                for (const QString& typed : kTyped)
                    found += size_t(catalogue->search(typed).size());
                benchmark::DoNotOptimize(found);
                return sampleClock.seconds();
            }};
}

// 1,000 (A) against 100,000 (B), interleaved.
void BM_CustomerSearchAsTypedPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, catalogueSide(1000), catalogueSide(100000));
}
BENCHMARK(BM_CustomerSearchAsTypedPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every typed text on 100,000 customers (B) against the reference workload (A), interleaved.
void BM_CustomerSearchAsTypedAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, ReferenceWorkload::side(), namedPath("customer-search-as-typed", catalogueSide(100000), 30));
}
BENCHMARK(BM_CustomerSearchAsTypedAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_CustomerSearchAsTypedPaired/iterations:1", 2.0),
                                 pairedRatioReported("BM_CustomerSearchAsTypedAgainstReference/iterations:1"))
