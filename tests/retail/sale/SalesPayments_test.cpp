#include "SaleFixture.h"

#include "records/Dt.h"
#include "retail/shell/Ct.h"

TEST_F(SaleTest, PaymentRowsTakeTheDocumentAndAreSavedAtDone)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error)) << error.detail().toStdString();
    const auto rows = sale->ctModelsArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->map(), sale->dt()->map());
    EXPECT_EQ(rows.first()->pda(), "PDA1");
    EXPECT_EQ(rows.first()->insdate(), sale->dt()->insdate());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ?", {*sale->dt()->map()}), 1);
}

TEST_F(SaleTest, DoneAgainKeepsExactlyTheRemainingRows)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    add(*sale, "B");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 5.00), cashRow(2, 7.50)}, &error));
    // The user removes the first row and confirms again.
    ASSERT_TRUE(sale->applyCtModelsWithError({sale->ctModelsArray().at(1)}, &error)) << error.detail().toStdString();
    const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 1);
    EXPECT_EQ(count("SELECT line FROM ct WHERE map = ? AND pda = ?", key), 2);
    EXPECT_EQ(sale->ctModelsArray().size(), 1);
    finalize(*sale);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 1);

    // An empty list of a document that is not finished removes the saved rows.
    auto other = newSale("RCP");
    add(*other, "A");
    ASSERT_TRUE(other->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    ASSERT_TRUE(other->applyCtModelsWithError({}, &error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ?", {*other->dt()->map()}), 0);
    EXPECT_TRUE(other->ctModelsArray().isEmpty());
}

TEST_F(SaleTest, FailedPaymentSaveKeepsHeldRowsAndDatabase)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    auto broken = cashRow(1, 4.00);
    broken->setPayway(QString()); // NOT NULL in ct
    EXPECT_FALSE(sale->applyCtModelsWithError({broken}, &error));
    EXPECT_TRUE(error);
    ASSERT_EQ(sale->ctModelsArray().size(), 1);
    EXPECT_EQ(sale->ctModelsArray().first()->value(), 10.00);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND value = 10", {*sale->dt()->map()}), 1);
}

TEST_F(SaleTest, DiscardedDocumentsTakeTheirPaymentRowsAlong)
{
    // An open sale discarded from the screen.
    auto open = newSale("RCP");
    add(*open, "A");
    Error error;
    ASSERT_TRUE(open->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    ASSERT_TRUE(open->deleteTransactionWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 0);

    // A parked sale resumed by another object, which never held its rows, then discarded.
    auto parked = newSale("RCP");
    add(*parked, "A");
    ASSERT_TRUE(parked->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    auto resumed = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(resumed->editTransaction(DtTemp::loadWithMapAndPda(*parked->dt()->map(), "PDA1"), &error))
        << error.messageTranslationKey().toStdString();
    ASSERT_TRUE(resumed->deleteTransactionWithError(&error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 0);

    // Parked sales removed when the register closes.
    for (int i = 0; i < 2; ++i) {
        auto sale = newSale("RCP");
        add(*sale, "A");
        ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    }
    ASSERT_TRUE(SalesTransactionObject::deleteParkedTransactionsWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    // Nothing parked: still a success.
    EXPECT_TRUE(SalesTransactionObject::deleteParkedTransactionsWithError(&error));
}
