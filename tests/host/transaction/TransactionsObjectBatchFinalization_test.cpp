/*
 * Finalizes two receipts and a leading payment record through one call and checks the outcome in
 * the objects as well as in the tables. The success case records what the preparation callback
 * sees; the failure cases break either the leading record or the second document and expect
 * nothing to be kept. The same objects are then corrected and finalized, which shows that a failed
 * attempt leaves them usable.
 */
#include "TransactionFixture.h"

#include "records/Dt.h"
#include "records/Pt.h"

// Two documents and a record that leads them are written together or not at all.
TEST_F(TransactionTest, SeveralDocumentsAreFinalisedInOneTransaction)
{
    auto first = newReceipt();
    add(*first, "A");
    auto second = newReceipt("INV");
    add(*second, "B", 2);
    auto leading = std::make_shared<TestPayment>();
    leading->applyDefaultValues();
    leading->setMap(1);
    leading->setPda("PDA1");
    leading->setLine(1);
    leading->setValue(1.0);
    // Dropping the entries made while the sales were entered means last() below can only come from
    // finalizing.
    first->log().clear();
    second->log().clear();

    QStringList prepared;
    Error error;
    ASSERT_TRUE(TransactionsObject::finalizeTransactionsWithError(
        {first, second}, {leading}, &error,
        [&](TransactionsObject& o) {
            // The leading record is already written when the documents are prepared, in order.
            prepared << QStringLiteral("%1:%2").arg(o.dt()->doccode()).arg(count("SELECT COUNT(*) FROM tpay WHERE map = 1"));
        }))
        << error.messageTranslationKey().toStdString();
    // Writing the payment after the documents would give "RCP:0", and a changed order would put
    // INV first.
    EXPECT_EQ(prepared, (QStringList{"RCP:1", "INV:1"}));
    EXPECT_TRUE(first->isFinalized());
    EXPECT_TRUE(second->isFinalized());
    EXPECT_EQ(first->log().last(), "didFinalizeTransaction");
    EXPECT_EQ(second->log().last(), "didFinalizeTransaction");
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE status = 1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp"), 0);
}

TEST_F(TransactionTest, AFailingDocumentLeavesEveryOneAsItWas)
{
    // Each case fails at a different point: the payment is written ahead of the documents, while
    // the second document fails with the payment already in its table.
    struct Case {
        const char* what;
        bool badLeading;
        bool badSecond;
    } cases[] = {{"leading record refused", true, false}, {"second document refused", false, true}};
    for (const Case& c : cases) {
        auto first = newReceipt();
        add(*first, "A");
        auto second = newReceipt("INV");
        add(*second, "B");
        if (c.badSecond)
            second->addPayment(-5.00); // breaks the payment table's CHECK inside the save
        auto leading = std::make_shared<TestPayment>();
        leading->applyDefaultValues();
        leading->setMap(2);
        leading->setPda("PDA1");
        leading->setLine(1);
        leading->setValue(c.badLeading ? -1.0 : 1.0);
        // Taken before the attempt, so any header value changed in memory and not put back shows
        // up in the comparison.
        const auto firstDt = first->dt()->recordDictionary();

        Error error;
        EXPECT_FALSE(TransactionsObject::finalizeTransactionsWithError({first, second}, {leading}, &error)) << c.what;
        EXPECT_FALSE(error.isNull()) << c.what;
        EXPECT_FALSE(first->isFinalized()) << c.what;
        EXPECT_FALSE(second->isFinalized()) << c.what;
        EXPECT_EQ(first->dt()->recordDictionary(), firstDt) << c.what;
        // The whole tables are counted, so they must be empty at the start of each case.
        for (const char* table : {"dt", "pt", "tpay"})
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << c.what << " " << table;

        // Once the fault is gone the same objects finish.
        if (c.badSecond)
            second->payments.clear();
        leading->setValue(1.0);
        ASSERT_TRUE(TransactionsObject::finalizeTransactionsWithError({first, second}, {leading}, &error)) << c.what;
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE status = 1"), 2);
        // The next case expects zero rows and uses map 2 for its payment again, so the rows of
        // this one have to go.
        db->exec("DELETE FROM dt");
        db->exec("DELETE FROM pt");
        db->exec("DELETE FROM tpay");
        db->exec("DELETE FROM dt_values_analysis");
        db->exec("DELETE FROM dt_vat_analysis");
    }
}
