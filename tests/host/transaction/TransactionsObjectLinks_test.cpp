/*
 * Checks how a document keeps track of the documents it was made from or refers to. Each test
 * finishes a source document and attaches it to a second one, either by transforming it, which
 * copies its lines, or by linking it, which copies none. The objects in memory are then compared
 * with the stored rows. Finishing the second document writes the tie to dt_relative, with type 0
 * for a transformation and type 1 for a link, and deleting a finished document has to remove those
 * rows as well.
 */
#include "TransactionFixture.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/RefusedReads.h"
#include "records/DocumentRelative.h"
#include "records/Dt.h"
#include "records/DtRelative.h"
#include "records/Pt.h"

namespace {

// Builds the common source: two pieces of A, one of B and 10 % off the document. The discount
// makes the total differ from the plain sum of the lines, so a later match of totals shows that
// the discount came across too. ASSERT_TRUE cannot be used in a function that returns a value, so
// a failed finish is reported and the test goes on.
std::shared_ptr<Dt> finishedOrder(TransactionTest* t, std::shared_ptr<RecordingTransaction> order)
{
    Q_UNUSED(t)
    order->addItemWithCode(QStringLiteral("A"), 2);
    order->addItemWithCode(QStringLiteral("B"), 1);
    order->applyDiscPerc(10);
    EXPECT_TRUE(order->finalizeTransaction());
    return order->dt();
}

} // namespace

TEST_F(TransactionTest, TransformationKeepsTheLinkToItsOrigin)
{
    auto order = newReceipt(QStringLiteral("ORD"));
    const auto source = finishedOrder(this, order);
    const qint64 sourceMap = *source->map();

    auto invoice = std::make_shared<RecordingTransaction>();
    Error error;
    ASSERT_TRUE(invoice->transformTransactionToDocCode(order, QStringLiteral("INV"), &error))
        << error.messageTranslationKey().toStdString();
    EXPECT_EQ(invoice->dt()->doccode(), QStringLiteral("INV"));
    // The new document works on temporary models, so its two copied lines can be checked while
    // dt_relative is still empty.
    EXPECT_TRUE(invoice->useTemporaryModels());
    ASSERT_EQ(invoice->ptModelsArray().size(), 2);
    EXPECT_EQ(invoice->ptModelsArray().at(0)->from_map(), sourceMap);
    EXPECT_DOUBLE_EQ(invoice->totalPayValue(), order->totalPayValue());
    // Nothing is written to the finished tables before the new document is finished.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_relative"), 0);
    EXPECT_FALSE(source->hasBeenTransformed());
    // The relation is already held in memory before any row is stored: one source gives one entry.
    const auto rules = invoice->getTransformedDocumentRelativeModelsArray();
    ASSERT_EQ(rules.size(), 1);
    EXPECT_EQ(rules.first()->transfer_qty(), 2);

    ASSERT_TRUE(invoice->finalizeTransactionWithError(&error)) << error.messageTranslationKey().toStdString();
    const qint64 invoiceMap = *invoice->dt()->map();
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_relative WHERE from_map = ? AND to_map = ? AND type_of_relative = 0",
                    {sourceMap, invoiceMap}),
              1);
    // The test has not reloaded the source, so the object obtained before the transformation must
    // itself give the new answer; the same call returned false above.
    EXPECT_TRUE(source->hasBeenTransformed());

    // Loaded again later, the invoice still knows where it came from.
    RecordingTransaction reloaded;
    // A separate object is loaded so that the origin has to come from the stored rows, not from
    // what the invoice object still remembers.
    ASSERT_TRUE(reloaded.loadTransaction(Dt::loadWithMapAndPda(invoiceMap, QStringLiteral("PDA1"))));
    const auto origins = reloaded.getOriginDtModelsArray();
    ASSERT_EQ(origins.size(), 1);
    EXPECT_EQ(origins.first()->map(), sourceMap);
    EXPECT_EQ(reloaded.getOriginTranObjectsArray().first()->ptModelsArray().size(), 2);
}

// Made from the stored source (as a batch does) the new document equals the one made from the loaded source;
// the source's own object is loaded whole only when asked for, with its lines and its total.
TEST_F(TransactionTest, TransformationFromTheStoredSourceEqualsTheOneFromItsObject)
{
    auto order = newReceipt(QStringLiteral("ORD"));
    const auto source = finishedOrder(this, order);
    auto fromObject = std::make_shared<RecordingTransaction>();
    ASSERT_TRUE(fromObject->transformTransactionToDocCode(order, QStringLiteral("INV")));
    auto fromStored = newReceipt(QStringLiteral("INV"));
    Error error;
    // The source header is loaded again by its map and the order object is not handed over, so the
    // lines have to be found without it.
    ASSERT_TRUE(fromStored->transformFromTransactions({Dt::loadWithMapAndPda(*source->map(), QStringLiteral("PDA1"))},
                                                      QStringLiteral("transformedDt"), &error))
        << error.messageTranslationKey().toStdString();

    ASSERT_EQ(fromStored->ptModelsArray().size(), fromObject->ptModelsArray().size());
    // Lines are compared by position, so both routes must also yield them in the same order. The
    // index is printed to tell which pair differs.
    for (int i = 0; i < fromStored->ptModelsArray().size(); ++i) {
        const auto& a = fromStored->ptModelsArray().at(i);
        const auto& b = fromObject->ptModelsArray().at(i);
        EXPECT_EQ(a->item(), b->item()) << i;
        EXPECT_EQ(a->qty(), b->qty()) << i;
        EXPECT_EQ(a->netvalue(), b->netvalue()) << i;
        EXPECT_EQ(a->from_line(), b->from_line()) << i;
    }
    EXPECT_DOUBLE_EQ(fromStored->totalPayValue(), order->totalPayValue());
    const auto origins = fromStored->getOriginTranObjectsArray();
    ASSERT_EQ(origins.size(), 1);
    EXPECT_EQ(origins.first()->ptModelsArray().size(), 2);
    EXPECT_DOUBLE_EQ(origins.first()->totalPayValue(), order->totalPayValue());
}

TEST_F(TransactionTest, ParkedTransformationKeepsItsSources)
{
    auto order = newReceipt(QStringLiteral("ORD"));
    const auto source = finishedOrder(this, order);
    // The map is copied out because the invoice object goes out of scope with the block and leaves
    // an unfinished document, which is picked up again through its temporary header.
    qint64 map = 0;
    {
        auto invoice = newReceipt(QStringLiteral("INV"));
        ASSERT_TRUE(invoice->transformFromTransactions({source}, QStringLiteral("transformedDt")));
        add(*invoice, "Z");
        map = *invoice->dt()->map();
    }
    RecordingTransaction resumed;
    ASSERT_TRUE(resumed.editTransaction(DtTemp::loadWithMapAndPda(map, QStringLiteral("PDA1"))));
    // The new object was given only the temporary header, so finding the source here shows that
    // the tie was parked together with the document.
    ASSERT_EQ(resumed.getTransformedDtModelsArray().size(), 1);
    // Filling again from the same source replaces the copied lines and keeps the one entered by hand.
    ASSERT_TRUE(resumed.transformFromTransactions({source}));
    // Two lines copied from the source plus Z make 3; had the second filling been added to the
    // first, there would be 5. The temporary table must agree with the list in memory.
    EXPECT_EQ(resumed.ptModelsArray().size(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp WHERE map = ?", {map}), 3);
    ASSERT_TRUE(resumed.finalizeTransaction());
    // Filling twice from one source must still end in a single link row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_relative WHERE from_map = ? AND to_map = ?", {*source->map(), map}), 1);
}

TEST_F(TransactionTest, LinkedDocumentWithoutItsLines)
{
    auto first = newReceipt();
    add(*first, "A");
    ASSERT_TRUE(first->finalizeTransaction());
    auto next = newReceipt(QStringLiteral("INV"));
    add(*next, "B");
    ASSERT_TRUE(next->applyLinkedTransaction(first->dt()->copy(), QStringLiteral("linkedDt")));
    // A link takes no lines from the other document, so only B is counted. Passing null then
    // removes the link, and applying it again must end in one stored row, with nothing left over
    // from the first attempt.
    EXPECT_EQ(next->ptModelsArray().size(), 1);
    EXPECT_EQ(next->getOriginDtModelsArray().size(), 1);
    ASSERT_TRUE(next->applyLinkedTransaction(nullptr));
    EXPECT_TRUE(next->getOriginDtModelsArray().isEmpty());
    ASSERT_TRUE(next->applyLinkedTransaction(first->dt()->copy(), QStringLiteral("linkedDt")));
    ASSERT_TRUE(next->finalizeTransaction());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_relative WHERE type_of_relative = 1 AND column_name = 'linkedDt'"), 1);
}

// The deletion of a finished handwritten document takes its links with it: while they cannot be read it is
// refused in those words and nothing goes (never the document deleted and its links left naming it).
TEST_F(TransactionTest, DeletionIsRefusedWhileTheDocumentsLinksCannotBeRead)
{
    auto first = newReceipt();
    add(*first, "A");
    ASSERT_TRUE(first->finalizeTransaction());
    auto handwritten = newReceipt(QStringLiteral("HW"));
    add(*handwritten, "B");
    ASSERT_TRUE(handwritten->applyLinkedTransaction(first->dt()->copy(), QStringLiteral("linkedDt")));
    ASSERT_TRUE(handwritten->finalizeTransaction());
    const qint64 map = *handwritten->dt()->map();
    // Counts header, lines and links in that order, so a single comparison shows whether a
    // deletion took everything or nothing.
    const auto stored = [&] {
        QList<qint64> out;
        for (const char* sql : {"SELECT COUNT(*) FROM dt WHERE map = ?", "SELECT COUNT(*) FROM pt WHERE map = ?",
                                "SELECT COUNT(*) FROM dt_relative WHERE to_map = ?"})
            out << count(QString::fromLatin1(sql), {map});
        return out;
    };
    const QList<qint64> before{1, 1, 1};
    ASSERT_EQ(stored(), before);

    RecordingTransaction loaded;
    ASSERT_TRUE(loaded.loadTransaction(Dt::loadWithMapAndPda(map, QStringLiteral("PDA1"))));
    // The outcome and the number of refusals are kept in locals so that the refusal can be lifted
    // before the checks, because stored() reads dt_relative too.
    RefusedReads::refuse(QStringLiteral("FROM dt_relative"), -1);
    Error error;
    const bool deleted = loaded.deleteTransactionWithError(&error);
    const int refused = RefusedReads::refusedCount();
    RefusedReads::clear();
    EXPECT_FALSE(deleted);
    EXPECT_GE(refused, 1) << "the read was reached";
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDocumentLinksUnread"));
    EXPECT_EQ(error.errorMessage(), Language::translate(QStringLiteral("alertMessageDocumentLinksUnread")));
    EXPECT_EQ(stored(), before);
    ASSERT_TRUE(loaded.dt()) << "the document stays loaded, to be deleted again";

    // The same object is used again once reads work: the refused attempt must leave it in a state
    // from which the deletion can succeed.
    ASSERT_TRUE(loaded.deleteTransactionWithError(&error)) << error.detail().toStdString();
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into further macro arguments.
    EXPECT_EQ(stored(), (QList<qint64>{0, 0, 0}));
}
