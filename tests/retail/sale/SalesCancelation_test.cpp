/*
 * Checks when a sale may be cancelled, what a cancellation leaves in the database, and how a sale
 * and its e-invoicing trace are tied together. Sales are built through the fixture: newSale, add,
 * payment rows where the case needs them, then finalize. Where cancelling is asked, a second
 * object is loaded from the stored header by map and device, so the answer rests on what was
 * stored and not on what the selling object still holds. Effects are then read back from the
 * tables.
 */
#include "SaleFixture.h"
#include "support/StoredMoment.h"

#include <limits>

#include "records/Document.h"
#include "records/Dt.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shared/PosTranMaster.h"
#include "transaction/TransactionConstants.h"

namespace {

// Adds up sumValue over the pay ways returned for the given opening. Callers compare two readings,
// so money already in the opening does not disturb the result.
double registerCash(qint64 opening)
{
    double sum = 0;
    for (const auto& row : Ct::fetchCashRegisterPaywaysAmountForMap(opening).value())
        sum += row.value(QStringLiteral("sumValue")).toDouble();
    return sum;
}

} // namespace

TEST_F(SaleTest, CancellingACashSaleNetsTheRegisterToZero)
{
    const double before = registerCash(OpeningMap);
    auto sale = newSale("RCP");
    add(*sale, "A");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
    finalize(*sale);
    ASSERT_DOUBLE_EQ(registerCash(OpeningMap), before + 10.00);

    auto loaded = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), "PDA1"), &error));
    ASSERT_TRUE(loaded->isCancelationActive());
    std::shared_ptr<TransactionsObject> opposite;
    ASSERT_TRUE(loaded->cancelTransactionWithErrorAndOppositeTransaction(&error, &opposite))
        << error.messageTranslationKey().toStdString() << " " << error.detail().toStdString();
    ASSERT_TRUE(opposite);

    // The sale put 10.00 into the opening and the refund takes 10.00 out, so the register returns
    // to its first reading, whatever that was.
    EXPECT_DOUBLE_EQ(registerCash(OpeningMap), before);
    const QVariantList originKey = {*sale->dt()->map(), "PDA1"};
    // The origin's payment row and trace stay in their tables and are only marked as cancelled.
    EXPECT_EQ(count("SELECT canceled FROM ct WHERE map = ? AND pda = ? AND line = 1", originKey), 1);
    EXPECT_EQ(count("SELECT canceled FROM mydata_document_trace WHERE map = ? AND pda = ?", originKey), 1);

    // The opposite row: the origin's line, payment way and value, the refund type and its sign.
    const auto rows = Ct::fetchCtForMapAndPda(opposite->dt()->map(), "PDA1").value();
    ASSERT_EQ(rows.size(), 1);
    const auto& row = rows.first();
    EXPECT_EQ(row->line(), 1);
    EXPECT_EQ(row->payway(), "CASH");
    EXPECT_EQ(row->value(), 10.00);
    EXPECT_EQ(row->payway_doctype(), "PR");
    EXPECT_EQ(row->sign(), -1);
    EXPECT_EQ(row->map_tran_pos(), OpeningMap);
    EXPECT_EQ(row->insdate(), asStored(opposite->dt()->insdate()));
    // CRCP's sequence stands at 7 in the fixture, so 8 shows that the opposite document took one
    // number from its own numbering.
    EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'CRCP'"), 8);
}

TEST_F(SaleTest, DeletionListsRowsAndTraceUnchanged)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 4.00), cashRow(2, 6.00)}, &error));
    // The sale is still unfinished here. The list mixes record types, so the casts below pick out
    // the payment rows and the trace. Both rows, 4.00 and 6.00, must come with canceled still 0.
    const RecordList records = sale->prepareCancelationForDelete(true);
    int rows = 0;
    for (const auto& r : records) {
        if (auto ct = std::dynamic_pointer_cast<Ct>(r)) {
            ++rows;
            EXPECT_EQ(ct->canceled(), 0);
        }
    }
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(std::any_of(records.cbegin(), records.cend(),
                            [](const auto& r) { return bool(std::dynamic_pointer_cast<MyDataDocumentTrace>(r)); }));
}

TEST_F(SaleTest, MayCancelRules)
{
    struct Case {
        const char* name;
        const char* doccode;
        bool withPayment;
        bool laterOpening;
        // Empty leaves the trace as finishing left it; 1 is an authenticated trace and 0 a refused
        // one.
        std::optional<int> traceStatus;
        bool expected;
    };
    const Case cases[] = {
        {"sale of this opening", "RCP", true, false, std::nullopt, true},
        {"sale of an earlier opening", "RCP", true, true, std::nullopt, false},
        {"handwritten without payments, earlier opening", "HW", false, true, std::nullopt, true},
        {"handwritten with a payment, earlier opening", "HW", true, true, std::nullopt, false},
        {"authenticated trace", "RCP", true, false, 1, false},
        {"refused trace", "RCP", true, false, 0, true},
    };
    // Serves both as the map of the next later opening and as the handwritten number, so neither
    // repeats. The second case opens 1001; the third types number 1002 and opens 1002; the fourth
    // types 1003 and opens 1003.
    qint64 nextOpening = OpeningMap + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with a later opening leaves that one applied, so the register is opened again
        // before the next sale is made.
        openRegister();
        auto sale = newSale(c.doccode);
        if (QString(c.doccode) == "HW") {
            sale->dt()->setSeq(QStringLiteral("B"));
            sale->dt()->setSeq_nr(nextOpening);
            sale->dt()->refreshTradecode();
        }
        add(*sale, "A");
        Error error;
        if (c.withPayment) {
            ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
        }
        finalize(*sale);
        if (c.traceStatus) {
            // Written after finishing, and with REPLACE, because finishing may already have stored
            // a trace for this document.
            db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, canceled) "
                    "VALUES (?, 'PDA1', 'SRV', ?, 0)",
                    {*sale->dt()->map(), *c.traceStatus});
        }
        // The new opening comes after finalize, so the payments belong to the earlier one, and
        // before the load below, so the question is asked under the new one.
        if (c.laterOpening) {
            const qint64 map = nextOpening++;
            db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, "
                    "status, has_sign) VALUES (?, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 09:00:00.000', 0, "
                    "'2026-12-14 09:00:00.000', 1, 0)",
                    {map});
            GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(map, "PDA1").value());
        }
        auto loaded = std::make_shared<SalesTransactionObject>();
        ASSERT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), "PDA1"), &error));
        EXPECT_EQ(loaded->isCancelationActive(), c.expected);
    }
}

TEST_F(SaleTest, AuthenticatedTraceMayBeCancelledWhenTheCodeAllowsIt)
{
    db.exec("UPDATE document SET mydata_cancel_doc_success = 1 WHERE code = 'RCP'");
    // Document models are cached; without this the sale could still see the code as it was before
    // the update.
    Document::uncacheClassModelDictionary();
    auto sale = newSale("RCP");
    add(*sale, "A");
    finalize(*sale);
    db.exec("INSERT OR REPLACE INTO mydata_document_trace (map, pda, mydata_service, status, canceled) VALUES (?, 'PDA1', 'SRV', 1, 0)",
            {*sale->dt()->map()});
    auto loaded = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), "PDA1"), &error));
    // Guards the next check: a trace that was not authenticated could be cancelled anyway, and the
    // flag on the code would prove nothing.
    EXPECT_TRUE(loaded->myDataDocumentTrace()->hasBeenAuthenticated());
    EXPECT_TRUE(loaded->isCancelationActive());
}

TEST_F(SaleTest, TraceIsMadeOnlyForEInvoicedCodesAndNeverSentWhenCancelled)
{
    auto plain = newSale("INV");
    EXPECT_FALSE(plain->isMyDataDocumentTraceModuleActive());
    EXPECT_FALSE(plain->myDataDocumentTrace());
    EXPECT_FALSE(plain->shouldAuthenticateMyDataDocumentTrace());

    auto sale = newSale("RCP");
    const auto trace = sale->myDataDocumentTrace();
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->map(), sale->dt()->map());
    EXPECT_EQ(trace->mydata_service(), "SRV");
    EXPECT_TRUE(sale->shouldAuthenticateMyDataDocumentTrace());
    // Only the header changes, on the same object with the same trace, so the cancelled flag alone
    // turns the answer.
    sale->dt()->setCanceled(1);
    EXPECT_FALSE(sale->shouldAuthenticateMyDataDocumentTrace());
}

TEST_F(SaleTest, ApplyingATraceAcceptsOnlyTheDocumentsOwn)
{
    auto sale = newSale("RCP");
    const auto held = sale->myDataDocumentTrace();

    auto foreign = MyDataDocumentTrace::initWithDefaultValues();
    // The device is right and the map is one too high, so the map by itself is enough to have the
    // trace refused.
    foreign->setMap(*sale->dt()->map() + 1);
    foreign->setPda("PDA1");
    Error error;
    EXPECT_FALSE(sale->applyMyDataDocumentTraceAndUpdateWithError(foreign, false, &error));
    EXPECT_EQ(error.errorMessage(), "Cannot set MyDataDocumentTrace");
    EXPECT_EQ(error.code(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(error.domain(), TRANSACTION_GENERAL_ERROR);
    EXPECT_EQ(sale->myDataDocumentTrace(), held);

    auto own = MyDataDocumentTrace::initWithDefaultValues();
    own->setMap(sale->dt()->map());
    own->setPda("PDA1");
    EXPECT_TRUE(sale->applyMyDataDocumentTraceAndUpdateWithError(own, false, &error));
    EXPECT_EQ(sale->myDataDocumentTrace(), own);
    // Null is accepted and makes the sale let go of `own`. The count below shows that none of
    // these calls stored a trace.
    EXPECT_TRUE(sale->applyMyDataDocumentTraceAndUpdateWithError(nullptr, false, &error));
    EXPECT_NE(sale->myDataDocumentTrace(), own);
    EXPECT_EQ(count("SELECT COUNT(*) FROM mydata_document_trace"), 0);
}

TEST_F(SaleTest, UpdatingTheTraceSavesTheAnswerUnderTheDocumentsKey)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    finalize(*sale);
    auto answer = MyDataDocumentTrace::initWithDefaultValues();
    // A key that is deliberately not the document's: the sale must put its own map and device on
    // the answer before saving.
    answer->setMap(999);
    answer->setPda("OTHER");
    answer->setStatus(1);
    answer->setMark("400001");
    Error error;
    ASSERT_TRUE(sale->updateMyDataDocumentTraceWithError(answer, &error)) << error.detail().toStdString();
    const auto stored = MyDataDocumentTrace::initWithMapAndPda(sale->dt()->map(), "PDA1").value();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->mark(), "400001");
    EXPECT_TRUE(stored->hasBeenAuthenticated());
    // One row in all: nothing was saved under 999 and OTHER, and no second trace stands beside the
    // document's.
    EXPECT_EQ(count("SELECT COUNT(*) FROM mydata_document_trace"), 1);
}

TEST_F(SaleTest, PrintedFlagOnlyForFinishedDocuments)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    Error error;
    // A parked sale answers true without being marked, so the caller sees no error; the flag and
    // the date are written only once the document is finished.
    EXPECT_TRUE(sale->didTransactionPrintedWithError(&error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE printed = 1"), 0);
    finalize(*sale);
    ASSERT_TRUE(sale->didTransactionPrintedWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT printed FROM dt WHERE map = ?", {*sale->dt()->map()}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE printed_date IS NOT NULL"), 1);
}
