/*
 * Drives DocumentTransformBatch without a screen and checks both what it signals and what it
 * leaves in the database. BatchRun connects to a batch, starts it and waits for its end, keeping
 * the signals as short texts that the tests compare in order. Faults and cancels are injected
 * through the transaction factory, which the batch calls for a new target document, so a counter
 * in the factory picks the document that is hit. Several tests run the same batch twice, because
 * its stored results decide what the second run skips.
 */
#include "TransformFixture.h"

#include "retail/sale/SalesTransactionObject.h"
#include "retail/transform/DocumentTransformBatch.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <new>

namespace {

// Runs a batch to its end and writes down what the GUI thread heard, in order.
struct BatchRun {
    // Holds "scroll N", "row N", "row N failed" and progress texts such as "20 % (1/5)" in one
    // list, so the order between different signals can be checked too.
    QStringList events;
    bool cancelled = false;

    // Returns false when the batch does not start or does not end within 20 seconds. A cancelled
    // run still returns true; cancelled tells the two apart.
    bool run(DocumentTransformBatch& batch)
    {
        // The connections end with this object, so a second BatchRun on the same batch does not
        // also feed the list of the first.
        QObject context;
        QObject::connect(&batch, &DocumentTransformBatch::willTransformRow, &context,
                         [this](int row) { events << QStringLiteral("scroll %1").arg(row); });
        QObject::connect(&batch, &DocumentTransformBatch::didTransformRow, &context,
                         [this](int row, const std::shared_ptr<SalesTransactionObject>&, const Error& error) {
                             events << QStringLiteral("row %1%2").arg(row).arg(error ? " failed" : "");
                         });
        QObject::connect(&batch, &DocumentTransformBatch::progressChanged, &context,
                         [this](int done, int total) {
                             // The message has a line break between percent and count; a space
                             // makes it one readable entry, "67 % (2/3)".
                             events << DocumentTransformBatch::progressMessage(done, total).replace('\n', ' ');
                         });
        // The spy is in place before the start, so even an end reported at once is not missed.
        QSignalSpy finished(&batch, &DocumentTransformBatch::transformationsFinished);
        if (!batch.completeTransformations())
            return false;
        if (!finished.wait(20000))
            return false;
        // The first argument of the end signal says whether the run was cancelled.
        cancelled = finished.first().first().toBool();
        return true;
    }
};

// A new document whose finalisation fails.
class UnsavableTransaction : public SalesTransactionObject {
public:
    // Reports the failure through the error and hands back no records, which stands for a save
    // that is refused without an exception.
    RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& others) override
    {
        Q_UNUSED(others);
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed")));
        return {};
    }
};

} // namespace

TEST(DocumentTransformProgress, PercentIsRoundedHalfAwayFromZero)
{
    struct Case {
        int done, total, percent;
    };
    // The halves are the telling cases: 1 of 8 is 12.5 and gives 13, 3 of 8 is 37.5 and gives 38,
    // 1 of 200 is 0.5 and gives 1. Rounding halves to even would give 12 and 0.
    for (const Case& c : {Case{0, 5, 0}, Case{1, 5, 20}, Case{4, 5, 80}, Case{5, 5, 100}, Case{1, 3, 33},
                          Case{2, 3, 67}, Case{3, 3, 100}, Case{1, 8, 13}, Case{3, 8, 38}, Case{1, 200, 1}})
        EXPECT_EQ(DocumentTransformBatch::progressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
    EXPECT_EQ(DocumentTransformBatch::progressMessage(0, 5), "0 %\n(0/5)");
    EXPECT_EQ(DocumentTransformBatch::progressMessage(2, 3), "67 %\n(2/3)");
}

TEST_F(TransformTest, EachSourceBecomesAFinishedDocumentInOrderWithItsProgress)
{
    const auto sources = deliveryNotes({"C0001", "C0004", "C0001", "C0004", "C0001"});
    ASSERT_EQ(sources.size(), 5);
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels(sources, "TPY");
    BatchRun run;
    ASSERT_TRUE(run.run(batch));
    EXPECT_FALSE(run.cancelled);
    QStringList expected;
    // Three events for each source: for i = 1 they are "scroll 1", "row 1" and "40 % (2/5)".
    // Progress counts finished rows, hence the i + 1.
    for (int i = 0; i < 5; ++i)
        expected << QStringLiteral("scroll %1").arg(i) << QStringLiteral("row %1").arg(i)
                 << QStringLiteral("%1 % (%2/5)").arg((i + 1) * 20).arg(i + 1);
    EXPECT_EQ(run.events, expected);
    EXPECT_TRUE(batch.shouldRefreshStoreTransactions());

    // Finished invoices in the real tables, one per source, for the source's customer, linked to it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY' AND status = 1"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    for (const auto& source : sources) {
        const auto result = batch.resultForDt(source);
        ASSERT_TRUE(result && result->transaction);
        EXPECT_FALSE(result->error);
        const auto made = result->transaction->dt();
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isFinalized());
        EXPECT_EQ(made->customer(), source->customer());
        EXPECT_FALSE(made->tradecode().isEmpty());
        // The link names its source by map and pda together, since a map alone is not unique
        // across devices.
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt_relative WHERE from_map = ? AND from_pda = ? AND to_map = ? "
                        "AND type_of_relative = 0",
                        {*source->map(), source->pda(), *made->map()}),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = ?", {*made->map()}), 1);
    }
    // Numbers follow the register's sequence.
    EXPECT_EQ(count("SELECT MIN(seq_nr) FROM dt WHERE doccode = 'TPY'"), 41);
    EXPECT_EQ(count("SELECT MAX(seq_nr) FROM dt WHERE doccode = 'TPY'"), 45);

    // Shown again: nothing is transformed twice.
    BatchRun again;
    ASSERT_TRUE(again.run(batch));
    // "scroll" does not contain "row", so this looks only for transformed rows; scroll and
    // progress events may still come.
    EXPECT_FALSE(again.events.join(',').contains("row"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 5);
}

TEST_F(TransformTest, ACancelFinishesTheDocumentUnderWayAndTheNextRunDoesTheRest)
{
    const auto sources = deliveryNotes({"C0001", "C0004", "C0001", "C0004", "C0001"});
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels(sources, "TPY");
    // The cancel arrives while the third document is worked on.
    std::atomic<int> made{0};
    // The counter is atomic because the factory may be called on another thread than the test's.
    // It runs on to 4 and 5 in the second run, so the cancel does not strike again.
    batch.setTransactionFactory([&batch, &made] {
        if (++made == 3)
            batch.cancelTransformation();
        return std::make_shared<SalesTransactionObject>();
    });
    BatchRun run;
    ASSERT_TRUE(run.run(batch));
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(run.events.contains("row 2"));
    // The third document was already begun, so it is finished and counted before the run stops: 3
    // of 5 is 60 %.
    EXPECT_EQ(run.events.last(), "60 % (3/5)");
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 3);
    EXPECT_TRUE(batch.resultForDt(sources.at(2)));
    EXPECT_FALSE(batch.resultForDt(sources.at(3)));
    EXPECT_FALSE(batch.resultForDt(sources.at(4)));
    EXPECT_TRUE(batch.shouldRefreshStoreTransactions());

    // Shown again: the progress starts over, 1-3 are skipped and 4-5 transformed.
    BatchRun again;
    ASSERT_TRUE(again.run(batch));
    EXPECT_FALSE(again.cancelled);
    EXPECT_EQ(again.events.filter("row"), QStringList({"row 3", "row 4"}));
    EXPECT_EQ(again.events.first(), "scroll 0");
    // A skipped row still scrolls and advances the progress but sends no "row" event, so "scroll
    // 0" is followed directly by the first percentage.
    EXPECT_EQ(again.events.at(1), "20 % (1/5)");
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 5);
}

TEST_F(TransformTest, SourcesOfTwoDevicesWithTheSameMapAreBothTransformed)
{
    const auto sources = deliveryNotes({"C0001", "C0004"});
    ASSERT_EQ(sources.size(), 2);
    // The second note came from another device under the same map.
    db->exec("UPDATE dt SET map = ?, pda = 'PDA2' WHERE map = ?", {*sources.at(0)->map(), *sources.at(1)->map()});
    db->exec("UPDATE pt SET map = ?, pda = 'PDA2' WHERE map = ?", {*sources.at(0)->map(), *sources.at(1)->map()});
    // The records in memory change only after both updates, which still need the second note's old
    // map to find its rows.
    sources.at(1)->setMap(sources.at(0)->map());
    sources.at(1)->setPda("PDA2");
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels(sources, "TPY");
    BatchRun run;
    ASSERT_TRUE(run.run(batch));
    EXPECT_EQ(run.events.filter("row"), QStringList({"row 0", "row 1"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 2);
    // With the maps equal, a lookup by map alone would give row 0 here.
    EXPECT_EQ(batch.rowForDt(sources.at(1)), 1);
}

TEST_F(TransformTest, TheSameSourceListedTwiceIsTransformedOnce)
{
    const auto sources = deliveryNotes({"C0001"});
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels({sources.first(), sources.first()}, "TPY");
    BatchRun run;
    ASSERT_TRUE(run.run(batch));
    EXPECT_EQ(run.events.filter("row"), QStringList({"row 0"}));
    // The repeated entry counts in the total although it makes no document, so the progress still
    // reaches 100 %.
    EXPECT_EQ(run.events.last(), "100 % (2/2)");
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 1);
}

TEST_F(TransformTest, AFailingSourceIsRecordedAndTheRestGoOn)
{
    const auto sources = deliveryNotes({"C0001", "C0004", "C0001"});
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels(sources, "TPY");
    // The second new document cannot be saved.
    std::atomic<int> made{0};
    batch.setTransactionFactory([&made]() -> std::shared_ptr<SalesTransactionObject> {
        if (++made == 2)
            return std::make_shared<UnsavableTransaction>();
        return std::make_shared<SalesTransactionObject>();
    });
    BatchRun run;
    ASSERT_TRUE(run.run(batch));
    EXPECT_EQ(run.events.filter("row"), QStringList({"row 0", "row 1 failed", "row 2"}));
    ASSERT_TRUE(batch.resultForDt(sources.at(1)));
    EXPECT_EQ(batch.resultForDt(sources.at(1))->error.messageTranslationKey(), "alertMessageSaveFailed");
    // Three sources less the refused one; the failure neither stops the run nor leaves an invoice
    // behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 2);
    EXPECT_TRUE(batch.shouldRefreshStoreTransactions());
}

// A run that ends by a fault (a new document that cannot even be made) still ends: the fault is told, the
// document finished before it stays, and a second run does the rest.
TEST_F(TransformTest, ARunEndedByAFaultIsToldAndTheNextRunDoesTheRest)
{
    const auto sources = deliveryNotes({"C0001", "C0004", "C0001"});
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels(sources, "TPY");
    std::atomic<int> made{0};
    batch.setTransactionFactory([&made]() -> std::shared_ptr<SalesTransactionObject> {
        // Thrown rather than reported through an Error, so it ends the whole run instead of
        // marking one row as failed.
        if (++made == 2)
            throw std::bad_alloc();
        return std::make_shared<SalesTransactionObject>();
    });
    QSignalSpy failed(&batch, &DocumentTransformBatch::transformationsFailed);
    BatchRun first;
    ASSERT_TRUE(first.run(batch)) << "the run never ended";
    // An end by a fault is not a cancel: the end signal still comes, with false, next to
    // transformationsFailed.
    EXPECT_FALSE(first.cancelled);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().value<Error>().messageTranslationKey(), "alertMessageBackgroundWorkFailed");
    EXPECT_FALSE(batch.isRunning());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 1);

    BatchRun second;
    ASSERT_TRUE(second.run(batch));
    // Still the one fault of the first run. The counter stands at 2, so the second run makes
    // documents 3 and 4 without a throw and brings the invoices from 1 to 3.
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 3);
}

TEST_F(TransformTest, WithoutASequenceEveryDocumentFailsAndNothingIsSaved)
{
    const auto sources = deliveryNotes({"C0001", "C0004"});
    db->exec("DELETE FROM document_sequence WHERE doccode = 'TPY'");
    // The sequence was deleted by raw SQL; a cached copy could otherwise go on giving out numbers.
    PersistentRecord::uncacheAllModels();
    DocumentTransformBatch batch;
    batch.loadToBeTransfromedDtModels(sources, "TPY");
    BatchRun run;
    ASSERT_TRUE(run.run(batch));
    EXPECT_EQ(run.events.filter("row"), QStringList({"row 0 failed", "row 1 failed"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'TPY'"), 0);
    // No document was finished, so there is nothing new for a list of transactions to show.
    EXPECT_FALSE(batch.shouldRefreshStoreTransactions());
}
