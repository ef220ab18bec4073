#include "SaleFixture.h"

#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "retail/sale/DocumentHandwrittenSeq.h"
#include "retail/shared/Ct.h"

// A read the database refuses under a step that decides a number or money: the step refuses in the user's
// words and the database stays as it was (never "no sequence", "no payments", "no such number").
namespace {

class SaleRefusedReadsTest : public SaleTest {
protected:
    void TearDown() override
    {
        RefusedReads::clear();
        SaleTest::TearDown();
    }
    // What the steps below may change, to compare before and after.
    QList<qint64> stored()
    {
        return {count("SELECT count(*) FROM dt"), count("SELECT count(*) FROM ct"),
                count("SELECT IFNULL(sum(canceled), 0) FROM dt"), count("SELECT IFNULL(sum(canceled), 0) FROM ct"),
                count("SELECT IFNULL(sum(seq_nr), 0) FROM document_sequence")};
    }
};

TEST_F(SaleRefusedReadsTest, FinishingRefusesWhenTheSequenceCannotBeRead)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    const auto before = stored();
    const auto number = sale->dt()->seq_nr();

    // The finish reads the stored sequence again (another screen may have issued the number meanwhile).
    RefusedReads::refuse(QStringLiteral("FROM document_sequence"), -1);
    EXPECT_FALSE(sale->finalizeTransactionWithError(&error));
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    RefusedReads::clear();
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDatabaseError"));
    EXPECT_FALSE(error.errorMessage().isEmpty());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(sale->dt()->seq_nr(), number);

    // Readable again, the same sale finishes with its number.
    finalize(*sale);
    EXPECT_EQ(count("SELECT count(*) FROM dt"), before.at(0) + 1);
}

TEST_F(SaleRefusedReadsTest, CancellingRefusesWhenThePaymentsCannotBeRead)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    finalize(*sale);
    const auto before = stored();

    auto loaded = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), "PDA1"), &error));
    // Unread, the payment would stay uncancelled in the register and the opposite document would pay nothing.
    RefusedReads::refuse(QStringLiteral("from ct inner join payway"), -1);
    std::shared_ptr<TransactionsObject> opposite;
    EXPECT_FALSE(loaded->cancelTransactionWithErrorAndOppositeTransaction(&error, &opposite));
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    RefusedReads::clear();
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDatabaseError"));
    EXPECT_FALSE(opposite);
    EXPECT_EQ(stored(), before);
}

TEST_F(SaleRefusedReadsTest, HandwrittenNumberCheckRefusesWhenTheNumbersCannotBeRead)
{
    db.exec("INSERT OR REPLACE INTO document_handwritten_seq (doccode, code, descr, check_exists) "
            "VALUES ('HW', 'B', 'B', 1)");
    auto sale = newSale("HW");
    sale->dt()->setSeq(QStringLiteral("B"));
    sale->dt()->setSeq_nr(7);
    const auto series = DocumentHandwrittenSeq::fetchSeqForDoccode("HW", "B");
    ASSERT_FALSE(series.failed());
    ASSERT_TRUE(series.value());

    // Unread, a number already on paper would pass as a new one.
    RefusedReads::refuse(QStringLiteral("SELECT COUNT(*) AS n FROM dt"), -1);
    Error error;
    sale->checkDocumentHandwrittenSeqWithError(series.value(), &error);
    EXPECT_EQ(RefusedReads::refusedCount(), 1);
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDatabaseError"));
    EXPECT_FALSE(error.isWarning()) << "a refusal, not a warning the cashier may accept";
}

} // namespace
