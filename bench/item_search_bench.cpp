// The item search as the cashier types: prefixes of 1 to 4 Greek letters (with and without accents),
// code prefixes and two words of one item, over catalogues of 2,000 and 200,000 items. The searches at
// 200,000 are timed beside the reference workload (support/ReferenceWorkload.h, printed) and grow at most
// twice from 2,000 (the two catalogues searched interleaved, each kept as a database of its own:
// support/PairedRatio.h). Two words that no item has together are read through the whole range of the
// longer one, which grows with the catalogue: that wait has a goal of its own at 200,000.
#include "support/HistoryBenchData.h"
#include "support/PairedRatio.h"
#include "support/RatioReporter.h"
#include "support/ReferenceWorkload.h"
#include "support/SampleClock.h"
#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "ui/transaction/ItemSearchCatalogue.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

const QStringList kWords{QStringLiteral("Κούπα"),   QStringLiteral("πορσελάνης"), QStringLiteral("Πιάτο"),
                         QStringLiteral("βαθύ"),    QStringLiteral("Ποτήρι"),     QStringLiteral("κρασιού"),
                         QStringLiteral("Λάδι"),    QStringLiteral("ελαιόλαδο"),  QStringLiteral("Σαπούνι"),
                         QStringLiteral("φυσικό"),  QStringLiteral("Τετράδιο"),   QStringLiteral("σπιράλ"),
                         QStringLiteral("Μολύβι"),  QStringLiteral("Γόμα"),       QStringLiteral("λευκή"),
                         QStringLiteral("μεγάλη")};

const QStringList kTyped{QStringLiteral("κ"),   QStringLiteral("κο"),   QStringLiteral("κου"),  QStringLiteral("κουπ"),
                         QStringLiteral("κού"), QStringLiteral("κούπ"), QStringLiteral("πορ"),  QStringLiteral("πόρσ"),
                         QStringLiteral("ελ"),  QStringLiteral("ελαι"), QStringLiteral("I1"),   QStringLiteral("I12"),
                         QStringLiteral("I123"), QStringLiteral("520"), QStringLiteral("κου ποτ")};

// A description is its index's word and that of a seventh of it (fill): Κούπα never meets λευκή.
const QString kNeverTogether = QStringLiteral("κου λε");

void fill(int count)
{
    auto& sql = DatabaseConnection::forCurrentThread().database();
    sql.transaction();
    QSqlQuery q(sql);
    q.prepare("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES (?, ?, ?, 1, 1)");
    for (int i = 0; i < count; ++i) {
        q.bindValue(0, QStringLiteral("I%1").arg(i));
        q.bindValue(1, QStringLiteral("%1 %2 %3").arg(kWords[i % kWords.size()], kWords[(i / 7) % kWords.size()])
                           .arg(i));
        q.bindValue(2, QStringLiteral("52%1").arg(i, 10, 10, QLatin1Char('0')));
        q.exec();
    }
    sql.commit();
}

void BM_ItemSearchAsTyped(benchmark::State& state)
{
    TempDatabase db;
    db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    fill(int(state.range(0)));
    ItemSearchCatalogue::indexAllQueued(); // as the application does in the background after login
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        const QString& typed = kTyped[n++ % kTyped.size()];
        const SampleClock sampleClock;
        const auto hits = ItemSearchCatalogue::search(typed);
        const double seconds = sampleClock.seconds();
        benchmark::DoNotOptimize(hits.size());
        times.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
}

BENCHMARK(BM_ItemSearchAsTyped)->Arg(2000)->Arg(200000)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_ItemSearchWordsNeverTogether(benchmark::State& state)
{
    TempDatabase db;
    db.exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    fill(int(state.range(0)));
    ItemSearchCatalogue::indexAllQueued();
    for (auto _ : state) {
        const auto hits = ItemSearchCatalogue::search(kNeverTogether);
        if (!hits.isEmpty()) {
            state.SkipWithError("the two words were expected on no item");
            break;
        }
    }
}
BENCHMARK(BM_ItemSearchWordsNeverTogether)->Arg(200000)->Iterations(200)->Unit(benchmark::kMillisecond);

// A catalogue of `count` items (kept between runs), every typed prefix searched once per sample.
PairedSide catalogueSide(int count)
{
    return {[count] {
                HistoryBenchData::benchSession();
                HistoryBenchData::benchOpenKept(QStringLiteral("item_search_%1.sqlite").arg(count), [count] {
                    QSqlQuery(DatabaseConnection::forCurrentThread().database())
                        .exec(QStringLiteral("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)"));
                    fill(count);
                    ItemSearchCatalogue::indexAllQueued();
                });
            },
            [] {
                const SampleClock sampleClock;
                // Each typed text finds an item, or the sample would time a search that stops early.
                bool eachFound = true;
                for (const QString& typed : kTyped)
                    eachFound = !ItemSearchCatalogue::search(typed).isEmpty() && eachFound;
                const double seconds = sampleClock.seconds();
                return eachFound ? seconds : -1.0;
            }};
}

void BM_ItemSearchAsTypedPaired(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, catalogueSide(2000), catalogueSide(200000));
}
BENCHMARK(BM_ItemSearchAsTypedPaired)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every typed prefix on 200,000 items (B) against the reference workload (A), interleaved.
void BM_ItemSearchAsTypedAgainstReference(benchmark::State& state)
{
    runPairedRatio(state, 12, 5, ReferenceWorkload::side(), namedPath("item-search-as-typed", catalogueSide(200000)));
}
BENCHMARK(BM_ItemSearchAsTypedAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two words no item has together, read through the longer one's range on 200,000 items.
void BM_ItemSearchWordsNeverTogetherAgainstReference(benchmark::State& state)
{
    const PairedSide catalogue = catalogueSide(200000);
    runPairedRatio(state, 12, 5, ReferenceWorkload::side(),
                   namedPath("item-search-words-never-together", {catalogue.enter, [] {
                                  const SampleClock sampleClock;
                                  for (int n = 0; n < 5; ++n) {
                                      if (!ItemSearchCatalogue::search(kNeverTogether).isEmpty())
                                          return -1.0;
                                  }
                                  return sampleClock.seconds();
                              }}));
}
BENCHMARK(BM_ItemSearchWordsNeverTogetherAgainstReference)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TAMEIO_BENCHMARK_MAIN_WITH_GOALS(pairedRatioAtMost("BM_ItemSearchAsTypedPaired/iterations:1", 2.0),
                                 pairedRatioReported("BM_ItemSearchAsTypedAgainstReference/iterations:1"),
                                 pairedRatioReported("BM_ItemSearchWordsNeverTogetherAgainstReference/iterations:1"))
