#include "SaleFixture.h"

#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "retail/sale/DocumentHandwrittenSeq.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <functional>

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

// The rows a parked sale kept (10,00 paid before it was parked) cannot be read when it is taken up again: every
// step that would go on without them refuses in the user's words, and the kept row stays where it is. With the
// read working the same step goes on and the kept row goes where the step puts it.
TEST_F(SaleRefusedReadsTest, AParkedSalesKeptPaymentsUnreadAreNeverTakenForNone)
{
    const struct {
        const char* name;
        std::function<bool(SalesTransactionObject&, Error*)> step;
        // The parked sale's kept rows (ct_temp) and its finished ones (ct) once the step went on.
        qint64 keptAfter;
        qint64 finishedAfter;
    } cases[] = {
        {"finished", [](SalesTransactionObject& s, Error* e) { return s.finalizeTransactionWithError(e); }, 0, 1},
        {"paid at the payment screen", [this](SalesTransactionObject& s, Error* e) {
             return s.applyCtModelsWithError({cashRow(2, 25.00)}, e);
         }, 1, 0},
        {"deleted", [](SalesTransactionObject& s, Error* e) { return s.deleteTransactionWithError(e); }, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 map = park(newSale("RCP"));
        const QVariantList key = {map, "PDA1"};
        const auto resumed = resume(map);
        ASSERT_TRUE(resumed);
        const QList<qint64> before = {count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND pda = ?", key),
                                      count("SELECT IFNULL(SUM(value), 0) FROM ct_temp WHERE map = ? AND pda = ?", key),
                                      count("SELECT COUNT(*) FROM dt_temp WHERE map = ? AND pda = ?", key)};
        ASSERT_EQ(before.at(1), 10);
        const auto documents = stored();

        RefusedReads::refuse(QStringLiteral("FROM ct_temp WHERE map = ?"), -1);
        Error error;
        EXPECT_FALSE(c.step(*resumed, &error));
        EXPECT_GE(RefusedReads::refusedCount(), 1);
        RefusedReads::clear();
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageKeptPaymentsUnread"));
        EXPECT_FALSE(error.errorMessage().isEmpty());
        EXPECT_EQ((QList<qint64>{count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND pda = ?", key),
                                 count("SELECT IFNULL(SUM(value), 0) FROM ct_temp WHERE map = ? AND pda = ?", key),
                                 count("SELECT COUNT(*) FROM dt_temp WHERE map = ? AND pda = ?", key)}),
                  before);
        EXPECT_EQ(stored(), documents);

        // Readable again, the same object goes on with the kept row.
        error = Error();
        EXPECT_TRUE(c.step(*resumed, &error)) << error.messageTranslationKey().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND pda = ?", key), c.keptAfter);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND value = 10", key), c.finishedAfter);
    }
}

// A deletion reads the kept rows once and deletes what it read: a later read that fails leaves no row behind.
TEST_F(SaleRefusedReadsTest, ADeletedParkedSaleTakesTheKeptRowsItRead)
{
    const qint64 map = park(newSale("RCP"));
    const auto resumed = resume(map);
    ASSERT_TRUE(resumed);
    RefusedReads::refuseAfter(QStringLiteral("FROM ct_temp WHERE map = ?"), 1, -1);
    Error error;
    EXPECT_TRUE(resumed->deleteTransactionWithError(&error)) << error.messageTranslationKey().toStdString();
    RefusedReads::clear();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ?", {map}), 0) << "no row outlives its sale";
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE map = ?", {map}), 0);
}

// The history's payment screen corrects a finished sale of 12,50 (5,00 and 7,50): the 7,50 removed and 8,50
// added. Unread, the removed row would stay beside the saved ones.
TEST_F(SaleRefusedReadsTest, CorrectingAFinishedSalesPaymentsRefusesWhileTheStoredOnesCannotBeRead)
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
    auto rows = history->fetchCtModels();
    ASSERT_FALSE(rows.failed());
    ASSERT_EQ(rows.value().size(), 2);
    const auto kept = rows.value().at(0);
    const auto sum = [&] { return count("SELECT SUM(value * 100) FROM ct WHERE map = ? AND pda = ?", key); };
    const auto before = stored();

    RefusedReads::refuse(QStringLiteral("SELECT * FROM ct WHERE map = ? AND pda = ? ORDER BY line"), -1);
    EXPECT_FALSE(history->applyCtModelsAndUpdateWithError({kept, cashRow(3, 8.50)}, false, &error));
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    RefusedReads::clear();
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageStoredPaymentsUnread"));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(sum(), 1250);

    // Readable, the 7,50 goes and the 8,50 comes: 13,50 in two rows.
    ASSERT_TRUE(history->applyCtModelsAndUpdateWithError({kept, cashRow(3, 8.50)}, false, &error));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 2);
    EXPECT_EQ(sum(), 1350);
}

// A finished e-invoiced document whose trace cannot be read: it might be one the platform holds. Its
// cancellation is neither offered nor made, in the user's words; the control offers it for a trace never
// authenticated and refuses it for an authenticated one.
TEST_F(SaleRefusedReadsTest, CancellingRefusesWhileTheEInvoicingTraceCannotBeRead)
{
    const struct {
        const char* name;
        int status;
        QString refusal;
    } cases[] = {
        {"held by the platform", 1, QStringLiteral("messageCancelAfterEInvoicing")},
        {"not sent", -2, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sale = newSale("RCP");
        add(*sale, "A");
        Error error;
        ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00)}, &error));
        finalize(*sale);
        db.exec("UPDATE mydata_document_trace SET status = ? WHERE map = ? AND pda = 'PDA1'", {c.status, *sale->dt()->map()});
        const auto before = stored();
        const qint64 traces = count("SELECT COUNT(*) FROM mydata_document_trace");

        auto loaded = std::make_shared<SalesTransactionObject>();
        ASSERT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), "PDA1"), &error));
        RefusedReads::refuse(QStringLiteral("SELECT * FROM mydata_document_trace WHERE"), -1);
        EXPECT_EQ(loaded->cancelationRefusalKey(), QStringLiteral("messageCancelEInvoicingUnread"));
        EXPECT_FALSE(loaded->shouldAuthenticateMyDataDocumentTrace()) << "not posted while it may be held";
        std::shared_ptr<TransactionsObject> opposite;
        EXPECT_FALSE(loaded->cancelTransactionWithErrorAndOppositeTransaction(&error, &opposite));
        EXPECT_GE(RefusedReads::refusedCount(), 1);
        RefusedReads::clear();
        EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageEInvoicingTraceUnread"));
        EXPECT_FALSE(opposite);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(count("SELECT COUNT(*) FROM mydata_document_trace"), traces);
        EXPECT_EQ(count("SELECT canceled FROM mydata_document_trace WHERE map = ?", {*sale->dt()->map()}), 0);

        // Readable again, the document's own trace decides.
        EXPECT_EQ(loaded->cancelationRefusalKey(), c.refusal);
        ASSERT_TRUE(loaded->myDataDocumentTrace());
        EXPECT_EQ(loaded->myDataDocumentTrace()->status(), c.status);
    }
}

} // namespace
