#include "SaleFixture.h"

#include "records/Dt.h"
#include "retail/shared/Ct.h"

TEST_F(SaleTest, PaymentRowsTakeTheDocumentAndAreKeptWithTheParkedSaleAtDone)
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
    const QVariantList key = {*sale->dt()->map(), "PDA1"};
    // Beside the parked header, not yet among the register's payments.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND pda = ?", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 0);
    finalize(*sale);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp"), 0);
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
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND pda = ?", key), 1);
    EXPECT_EQ(count("SELECT line FROM ct_temp WHERE map = ? AND pda = ?", key), 2);
    EXPECT_EQ(sale->ctModelsArray().size(), 1);
    finalize(*sale);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 1);

    // An empty list of a document that is not finished removes the saved rows.
    auto other = newSale("RCP");
    add(*other, "A");
    ASSERT_TRUE(other->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    ASSERT_TRUE(other->applyCtModelsWithError({}, &error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ?", {*other->dt()->map()}), 0);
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
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND value = 10", {*sale->dt()->map()}), 1);
}

TEST_F(SaleTest, DiscardedDocumentsTakeTheirPaymentRowsAlong)
{
    // An open sale discarded from the screen.
    auto open = newSale("RCP");
    add(*open, "A");
    Error error;
    ASSERT_TRUE(open->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    ASSERT_TRUE(open->deleteTransactionWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp"), 0);

    // A parked sale resumed by another object, which never held its rows, then discarded.
    auto parked = newSale("RCP");
    add(*parked, "A");
    ASSERT_TRUE(parked->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    auto resumed = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(resumed->editTransaction(DtTemp::loadWithMapAndPda(*parked->dt()->map(), "PDA1"), &error))
        << error.messageTranslationKey().toStdString();
    ASSERT_TRUE(resumed->deleteTransactionWithError(&error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp"), 0);

    // Parked sales removed when the register closes.
    for (int i = 0; i < 2; ++i) {
        auto sale = newSale("RCP");
        add(*sale, "A");
        ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    }
    ASSERT_TRUE(SalesTransactionObject::deleteParkedTransactionsWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    // Nothing parked: still a success.
    EXPECT_TRUE(SalesTransactionObject::deleteParkedTransactionsWithError(&error));
}


TEST_F(SaleTest, UnfinishedSaleWritesItsPaymentsOnlyWithItsFinalisation)
{
    db.exec("CREATE TABLE refuse (x INTEGER)");
    db.exec("CREATE TRIGGER refuse_sale BEFORE INSERT ON dt WHEN (SELECT COUNT(*) FROM refuse) > 0 "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update" : "hand over");
        auto sale = newSale("RCP", false); // kept in memory, as the payment screen's sale
        add(*sale, "A");
        Error error;
        ASSERT_TRUE(sale->applyCtModelsAndUpdateWithError({cashRow(1, 6.00), cashRow(2, 4.00)}, update, &error));
        const QVariantList key = {*sale->dt()->map(), "PDA1"};
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp"), 0);

        // A finalisation that fails writes no payment row; the next one writes them with the sale.
        db.exec("INSERT INTO refuse VALUES (1)");
        EXPECT_FALSE(sale->finalizeTransactionWithError(&error));
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 0);
        db.exec("DELETE FROM refuse");
        finalize(*sale);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 2);
        EXPECT_EQ(count("SELECT SUM(value) FROM ct WHERE map = ? AND pda = ?", key), 10);
    }
}

TEST_F(SaleTest, ResumedParkedSaleFinishesWithTheRowsKeptForIt)
{
    const qint64 map = park(newSale("RCP"));
    const auto resumed = resume(map);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(resumed->ctModelsArray().size(), 1);
    finalize(*resumed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND value = 10 AND canceled = 0", {map}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
}

TEST_F(SaleTest, UnfinishedSaleNeverTouchesTheRowsOfAFinishedSaleOfTheSameKey)
{
    auto done = newSale("RCP");
    add(*done, "A");
    Error error;
    ASSERT_TRUE(done->applyCtModelsAndUpdateWithError({cashRow(1, 10.00)}, false, &error));
    finalize(*done);
    const QVariantList key = {*done->dt()->map(), "PDA1"};
    ASSERT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 1);

    // A second sale under the same key (two processes, a clock set back): its payments come and go.
    auto other = newSale("RCP", false);
    add(*other, "B");
    other->dt()->setMap(key.first().toLongLong());
    ASSERT_TRUE(other->applyCtModelsWithError({cashRow(1, 2.50)}, &error));
    ASSERT_TRUE(other->applyCtModelsWithError({}, &error));
    ASSERT_TRUE(other->applyCtModelsWithError({cashRow(1, 2.50)}, &error));
    EXPECT_TRUE(other->deleteTransactionWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND value = 10", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND pda = ?", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = ? AND pda = ?", key), 1);
}

TEST_F(SaleTest, FinishedSalePaymentsAreCorrectedInOneTransaction)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    add(*sale, "B");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsAndUpdateWithError({cashRow(1, 5.00), cashRow(2, 7.50)}, false, &error));
    finalize(*sale);
    const QVariantList key = {*sale->dt()->map(), "PDA1"};

    auto history = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(history->loadTransaction(Dt::loadWithMapAndPda(key.first().toLongLong(), "PDA1"), &error));
    auto rows = history->ctModelsArray();
    ASSERT_EQ(rows.size(), 2);

    // A failing row changes nothing: not the kept one, not the removed one.
    auto broken = cashRow(3, 1.00);
    broken->setPayway(QString());
    EXPECT_FALSE(history->applyCtModelsAndUpdateWithError({rows.at(0), broken}, false, &error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 2);

    // Line 1 corrected, line 2 removed, line 3 added: done with `update` false as the payment screen does.
    rows.at(0)->setValue(4.00);
    ASSERT_TRUE(history->applyCtModelsAndUpdateWithError({rows.at(0), cashRow(3, 8.50)}, false, &error))
        << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 2);
    EXPECT_EQ(count("SELECT value FROM ct WHERE map = ? AND pda = ? AND line = 1", key), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND line = 2", key), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND line = 3", key), 1);
}

TEST_F(SaleTest, StartTidyingLeavesNoPaymentRowWithoutAFinishedDocument)
{
    auto done = newSale("RCP");
    add(*done, "A");
    Error error;
    ASSERT_TRUE(done->applyCtModelsAndUpdateWithError({cashRow(1, 10.00)}, false, &error));
    finalize(*done);
    const QVariantList finishedKey = {*done->dt()->map(), "PDA1"};
    auto parked = newSale("RCP");
    add(*parked, "A");
    const QVariantList parkedKey = {*parked->dt()->map(), "PDA1"};
    // What an older version left: a parked sale's row and a vanished sale's row in ct, beside register
    // movements (one pointed at by an amount line, a cash in without one) and another device's row.
    const auto insertRow = [this](qint64 map, const QString& pda, int fromDocument) {
        db.exec("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, curdate, "
                "payway_doctype, payway, sign, value, canceled, map_tran_pos) VALUES "
                "(?, ?, 1, 'S1', 'CR1', 'U1', ?, '2026-12-14', '2026-12-14', 'PS', 'CASH', 1, 3, 0, 1000)",
                {map, pda, fromDocument});
    };
    insertRow(parkedKey.first().toLongLong(), "PDA1", 1);
    insertRow(77, "PDA1", 1);
    insertRow(88, "PDA1", 0);
    db.exec("INSERT INTO pos_tran_detail (map, pda, line, type, sign, amount, map_ct, pda_ct) "
            "VALUES (1000, 'PDA1', 1, 1, 1, 0, 88, 'PDA1')");
    insertRow(66, "PDA1", 0);
    insertRow(99, "PDA9", 1);

    ASSERT_TRUE(SalesTransactionObject::tidyUnfinishedPaymentRowsWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", finishedKey), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", parkedKey), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND pda = ?", parkedKey), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = 77"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map IN (66, 88, 99)"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_log WHERE map = 66"), 0);
    // The deletions are logged, so the back office drops the rows too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_log WHERE map = 77"), 1);
    // The parked sale still finishes with the moved row.
    finalize(*parked);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", parkedKey), 1);

    // A later start looks only at what came after, and still tidies a row left since then.
    const qint64 later = *parked->dt()->map() + 1000;
    insertRow(later, "PDA1", 1);
    ASSERT_TRUE(SalesTransactionObject::tidyUnfinishedPaymentRowsWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ?", {later}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_log WHERE map = ?", {later}), 1);
}
