/*
 * Checks how a document moves from the temporary tables (dt_temp, pt_temp) to the permanent ones
 * when it is finalised, and what cancelling or deleting it does to both. A test builds a document,
 * runs the operation on it, then compares the object in memory with rows read straight through
 * SQL, so the two views have to agree. One map number identifies the rows on both sides of the
 * move, which is why it is read while the document is still open. Failures are provoked in the
 * database itself, by a CHECK or a trigger, to show that an interrupted save leaves nothing
 * behind.
 */
#include "TransactionFixture.h"

#include "records/Dt.h"
#include "records/Pt.h"

TEST_F(TransactionTest, FinalisationWritesTheWholeDocumentInOneGo)
{
    auto tran = newReceipt();
    add(*tran, "A");
    add(*tran, "B", 2);
    add(*tran, "Z");
    // The lines come to 20.00: A is 12.40, two B at 1.30 make 2.60 and Z is 5.00. The discount of
    // 2.00 leaves 18.00, which the single payment covers exactly.
    ASSERT_TRUE(tran->applyDiscValue(2.00));
    tran->addPayment(18.00);
    const qint64 map = *tran->dt()->map();
    // Drops whatever was logged while the document was built, because the log is compared below as
    // a complete list and not searched.
    tran->log().clear();

    Error error;
    ASSERT_TRUE(tran->finalizeTransactionWithError(&error)) << error.messageTranslationKey().toStdString();
    EXPECT_EQ(tran->log(), (QStringList{"prepareFinalization", "didFinalizeTransaction"}));
    EXPECT_TRUE(tran->isFinalized());
    EXPECT_FALSE(tran->useTemporaryModels());
    EXPECT_FALSE(tran->dt()->isTemporary());
    EXPECT_EQ(tran->dt()->status(), 1);

    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND status = 1", {map}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = ?", {map}), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tpay WHERE map = ?", {map}), 1);
    // Every stored figure adds up to the amount paid, to the cent.
    EXPECT_DOUBLE_EQ(number("SELECT totalvalue FROM dt_values_analysis WHERE map = ?", {map}), 18.00);
    // The 18.00 is reached again from the lines and from the VAT summary, so a cent lost while
    // splitting the discount would show in one of them. The shares kept on the lines must add back
    // to the full 2.00.
    EXPECT_DOUBLE_EQ(number("SELECT ROUND(SUM(netvalue + vat_value), 2) FROM pt WHERE map = ?", {map}), 18.00);
    EXPECT_DOUBLE_EQ(number("SELECT ROUND(SUM(netvalue + vatvalue), 2) FROM dt_vat_analysis WHERE map = ?", {map}), 18.00);
    EXPECT_DOUBLE_EQ(number("SELECT ROUND(SUM(dt_disc_value), 2) FROM pt WHERE map = ?", {map}), 2.00);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_vat_analysis WHERE map = ?", {map}), 3);
    // Once finished, the document is no longer a candidate for completion, although its lines and
    // payment have not changed.
    EXPECT_FALSE(tran->isValidTransaction());
    EXPECT_FALSE(tran->shouldCompleteTransaction());
}

// The object in memory has to fall back together with the tables. If it kept the state of a
// finished document after a refused save, the second attempt further down could not work.
TEST_F(TransactionTest, FailingFinalisationWritesNothingAndCanBeRetried)
{
    auto tran = newReceipt();
    add(*tran, "A");
    add(*tran, "B", 2);
    const qint64 map = *tran->dt()->map();
    auto good = tran->addPayment(10.00);
    // The second payment breaks the table's CHECK: SQLite refuses it in the middle of the save.
    auto bad = tran->addPayment(-5.00);

    Error error;
    EXPECT_FALSE(tran->finalizeTransactionWithError(&error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(tran->isFinalized());
    EXPECT_TRUE(tran->useTemporaryModels());
    EXPECT_TRUE(tran->dt()->isTemporary());
    // The closing hook may run only after the save has succeeded, so it must not be the last entry
    // here.
    EXPECT_NE(tran->log().last(), QStringLiteral("didFinalizeTransaction"));
    // The permanent tables hold nothing at all, whichever of them had been written before the
    // payment was refused. The table name goes in through arg() because SQL placeholders can stand
    // for values only.
    for (const char* table : {"dt", "pt", "dt_values_analysis", "dt_vat_analysis", "tpay"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE map = ?", {map}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp WHERE map = ?", {map}), 2);
    // This payment was acceptable in itself, yet it must still count as new. Otherwise the retry
    // could treat it as already stored and its row would be missing.
    EXPECT_TRUE(good->isNew());

    // The document is still open: the user can change it and try again.
    add(*tran, "Z");
    // With Z the total rises from 15.00 to 20.00, and the corrected payment makes 10.00 + 10.00,
    // so the document is again paid in full.
    bad->setValue(10.00);
    ASSERT_TRUE(tran->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = ?", {map}), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tpay WHERE map = ?", {map}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    EXPECT_EQ(tran->log().last(), QStringLiteral("didFinalizeTransaction"));
}

TEST_F(TransactionTest, DocumentInMemoryIsWrittenOnlyWhenFinalised)
{
    RecordingTransaction tran;
    // Has to be set before the document is created, since it decides whether a temporary copy is
    // made at all.
    tran.setShouldCreateTempTransaction(false);
    ASSERT_TRUE(tran.createTransactionWithDocCode(QStringLiteral("INV")));
    EXPECT_FALSE(tran.useTemporaryModels());
    add(tran, "A", 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 0);

    // The records a caller saves itself (with records of its own, in one call).
    Error error;
    // Preparing only collects the records; the caller does the saving. The header comes first in
    // the list, and the document counts as finalised once saveModelsArray has succeeded, without a
    // call to finalizeTransactionWithError.
    const RecordList records = tran.prepareFinalizationWithError(&error);
    ASSERT_TRUE(error.isNull());
    ASSERT_GE(records.size(), 3);
    EXPECT_EQ(records.first(), tran.dt());
    ASSERT_TRUE(PersistentRecord::saveModelsArray(records, &error));
    EXPECT_TRUE(tran.isFinalized());
    EXPECT_DOUBLE_EQ(number("SELECT totalvalue FROM dt WHERE map = ?", {*tran.dt()->map()}), 24.80);
}

TEST_F(TransactionTest, BlockingErrorsStopFinalisationWarningsDoNot)
{
    auto tran = newReceipt();
    Error error;
    EXPECT_FALSE(tran->finalizeTransactionWithError(&error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionHasNoLines"));

    auto line = add(*tran, "A");
    // The line stays in the document with quantity 0, so this is a different case from having no
    // lines: the error comes from the line and is of the blocking type.
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(line, 0.0, QStringLiteral("qty")));
    EXPECT_FALSE(tran->isValidTransaction());
    EXPECT_FALSE(tran->finalizeTransactionWithError(&error));
    EXPECT_EQ(error.errorType(), int(Error::Blocking));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt"), 0);

    // A free sample (price 0) only warns: the user may accept it.
    ASSERT_TRUE(tran->removePtModels({line}));
    add(*tran, "F");
    const auto warnings = tran->getValidationErrorsForModule(TRANSACTION_PT_ERROR);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().isWarning());
    EXPECT_TRUE(tran->isValidTransaction());
    EXPECT_TRUE(tran->finalizeTransactionWithError(&error));
}

TEST_F(TransactionTest, CancellationMarksTheOriginBeforeTheOppositeCopiesIt)
{
    auto sale = newReceipt();
    add(*sale, "A");
    add(*sale, "B", 2);
    sale->addPayment(10.00);
    sale->addPayment(5.00);
    ASSERT_TRUE(sale->finalizeTransaction());
    const qint64 map = *sale->dt()->map();
    sale->log().clear();

    std::shared_ptr<TransactionsObject> opposite;
    Error error;
    ASSERT_TRUE(sale->cancelTransactionWithErrorAndOppositeTransaction(&error, &opposite))
        << error.messageTranslationKey().toStdString() << " " << error.detail().toStdString();
    ASSERT_TRUE(opposite);

    // Order of the hooks over both objects (they share one log).
    const QStringList& log = sale->log();
    const int marked = log.indexOf("prepareCancelationForDelete:NO");
    const int copied = log.indexOf("createOppositeTransactionItems");
    // indexOf gives -1 for a missing entry, and -1 would pass the "marked before copied"
    // comparison. Both hooks are therefore proved present before their order is compared.
    ASSERT_GE(marked, 0);
    ASSERT_GE(copied, 0);
    EXPECT_LT(marked, copied);

    // The origin is cancelled, the opposite document finished with the same lines and totals.
    EXPECT_EQ(count("SELECT canceled FROM dt WHERE map = ?", {map}), 1);
    const qint64 oppositeMap = *opposite->dt()->map();
    // The two documents point at each other through mapcancel. The count helper serves here to
    // read a single integer column, not to count rows.
    EXPECT_EQ(count("SELECT mapcancel FROM dt WHERE map = ?", {map}), oppositeMap);
    EXPECT_EQ(count("SELECT mapcancel FROM dt WHERE map = ?", {oppositeMap}), map);
    EXPECT_EQ(opposite->dt()->doccode(), QStringLiteral("CRCP"));
    EXPECT_TRUE(opposite->isFinalized());
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt WHERE map = ?", {oppositeMap}), 2);
    // 12.40 for A plus 2 x 1.30 for B, the same total as the origin; the reversal shows in the
    // payments' sign of -1 and not in a negative total.
    EXPECT_DOUBLE_EQ(number("SELECT totalvalue FROM dt_values_analysis WHERE map = ?", {oppositeMap}), 15.00);
    // Payments: the cancelled ones and their copies are all cancelled, so the register nets to zero.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tpay WHERE map = ? AND canceled = 1", {map}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tpay WHERE map = ? AND canceled = 1 AND sign = -1", {oppositeMap}), 2);
    EXPECT_EQ(opposite->getOriginDtModelsArray().first()->map(), map);

    // A cancelled document cannot be cancelled again.
    EXPECT_FALSE(sale->cancelTransactionWithErrorAndOppositeTransaction(&error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionCannotBeCanceled"));
}

TEST_F(TransactionTest, FailedCancellationChangesNothing)
{
    auto sale = newReceipt();
    add(*sale, "A");
    sale->addPayment(12.40);
    ASSERT_TRUE(sale->finalizeTransaction());
    // Lets the cancellation start and then aborts the insert of the opposite header, whose code is
    // CRCP. Changes already made to the origin and its payment must be undone with it.
    db->exec("CREATE TRIGGER refuse_cancel BEFORE INSERT ON dt WHEN NEW.doccode = 'CRCP' BEGIN SELECT RAISE(ABORT, 'no'); END");

    Error error;
    EXPECT_FALSE(sale->cancelTransactionWithErrorAndOppositeTransaction(&error));
    // The flags are checked in memory too, because the same object is cancelled again below: a
    // leftover canceled = 1 would make that attempt fail as already cancelled.
    EXPECT_EQ(sale->dt()->canceled(), 0);
    EXPECT_EQ(sale->payments.first()->canceled(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE canceled = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tpay WHERE canceled = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt"), 1);

    db->exec("DROP TRIGGER refuse_cancel");
    EXPECT_TRUE(sale->cancelTransactionWithErrorAndOppositeTransaction(&error));
}

// INV has no document code to cancel it with, unlike the default receipt, so the cancellation is
// refused and no second header is written.
TEST_F(TransactionTest, CancellationNeedsAnOppositeDocumentCode)
{
    auto invoice = newReceipt(QStringLiteral("INV"));
    add(*invoice, "A");
    ASSERT_TRUE(invoice->finalizeTransaction());
    Error error;
    EXPECT_FALSE(invoice->cancelTransactionWithErrorAndOppositeTransaction(&error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionNoCancelationDocument"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt"), 1);
}

TEST_F(TransactionTest, DeletingDocuments)
{
    // An open document goes with its lines and with what the hook adds.
    auto open = newReceipt();
    add(*open, "A");
    add(*open, "B");
    open->log().clear();
    Error error;
    ASSERT_TRUE(open->deleteTransactionWithError(&error));
    EXPECT_EQ(open->log(), QStringList{"prepareCancelationForDelete:YES"});
    // The object lets go of its header after deletion, so a map needed later must be read
    // beforehand, as is done for the handwritten document below.
    EXPECT_FALSE(open->dt());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 0);

    // A finished fiscal document is cancelled, never deleted; a handwritten one may go.
    auto sale = newReceipt();
    add(*sale, "A");
    ASSERT_TRUE(sale->finalizeTransaction());
    EXPECT_FALSE(sale->deleteTransactionWithError(&error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionCannotBeDeleted"));
    auto handwritten = newReceipt(QStringLiteral("HW"));
    add(*handwritten, "A");
    ASSERT_TRUE(handwritten->finalizeTransaction());
    const qint64 map = *handwritten->dt()->map();
    ASSERT_TRUE(handwritten->deleteTransactionWithError(&error));
    for (const char* table : {"dt", "pt", "dt_values_analysis", "dt_vat_analysis"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE map = ?").arg(table), {map}), 0) << table;

    // A parked document by its header alone.
    auto parked = newReceipt();
    add(*parked, "A");
    // The static call gets just the header and still has to remove the lines that belong to it.
    // Given the header of a finished document it refuses, and that row stays.
    ASSERT_TRUE(TransactionsObject::deleteTempTransactionWithError(parked->dt(), &error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 0);
    EXPECT_FALSE(TransactionsObject::deleteTempTransactionWithError(sale->dt(), &error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ?", {*sale->dt()->map()}), 1);
}
