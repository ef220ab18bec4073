/*
 * Checks what completing, unlocking and deleting a goods receipt leave behind in the database, in
 * the header object and in the notifications. A receipt is built with plain SQL rows, loaded into
 * an engine and finalized, after which the stored documents are read back and compared as text.
 * The order matters: completion works on a loaded receipt, and unlocking does something only once
 * the receipt is closed. The failure tests install triggers that refuse one kind of statement and
 * compare full dumps taken before and after, so a partial write shows up.
 */
#include "GoodsReceiptFixture.h"

#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QObject>

namespace {

// Lists the lines of finished documents (status 1) of one code as item and quantity run together,
// so "A-2" is item A with quantity -2. Sorting by item keeps the comparison independent of the
// order of writing. The query goes through the calling thread's connection and not through db.
QStringList storedLines(TempDatabase& db, const QString& doccode)
{
    Q_UNUSED(db)
    QStringList out;
    for (const Row& r : DatabaseConnection::forCurrentThread().query(
             QStringLiteral("SELECT pt.item, pt.qty FROM pt JOIN dt ON dt.map = pt.map AND dt.pda = pt.pda "
                            "WHERE dt.doccode = ? AND dt.status = 1 ORDER BY pt.item"),
             {doccode}))
        out << r.value("item").toString() + r.value("qty").toString();
    return out;
}

} // namespace

class Completion : public GoodsReceiptTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the application and the database that the
        // rest of the test relies on.
        GoodsReceiptTest::SetUp();
        NotificationCenter::defaultCenter().addObserver(&listener, RECEIPT_TRAN_FINALIZED_NOTIF,
                                                        [this](const Notification&) { notices << "finalized"; });
        NotificationCenter::defaultCenter().addObserver(&listener, RECEIPT_TRAN_UNLOCKED_NOTIF,
                                                        [this](const Notification&) { notices << "unlocked"; });
    }
    // The result is copied to the caller on success as well as on failure, so an error left by an
    // earlier attempt is overwritten and the caller can tell a plain refusal from a failed write.
    bool finalize(Error* error = nullptr)
    {
        Error e;
        const bool ok = engine.finalizeReceiptTranWithError(&e);
        if (error)
            *error = e;
        return ok;
    }
    QObject listener;
    QStringList notices;
    ReceiptTranDetailMethods engine;
};

TEST_F(Completion, DocumentsFollowThePolicyAndTheDifferences)
{
    // The receipt document carries the expected quantities and the difference document scanned
    // minus expected. In the first case A gives 8 - 10 = -2 and B, which nobody expected, gives 2
    // - 0 = 2, while the receipt holds only A10. The NODIF policy names no difference document, so
    // the same figures leave just the receipt.
    struct Case {
        QString policy;
        std::vector<Line> expected, scanned;
        QStringList receipt, difference;
    } cases[] = {
        {"FREE", {{"", "A", 10}}, {{"", "A", 8}, {"", "B", 2}}, {"A10"}, {"A-2", "B2"}},
        {"NODIF", {{"", "A", 10}}, {{"", "A", 8}, {"", "B", 2}}, {"A10"}, {}},
        {"FREE", {{"", "A", 3}}, {{"", "A", 3}}, {"A3"}, {}},        // nothing differs
        {"FREE", {{"", "A", 0}}, {{"", "A", 2}}, {}, {"A2"}},        // no line of quantity 0
    };
    for (const Case& c : cases) {
        // Documents of the previous case would otherwise be listed by storedLines too. The earlier
        // headers may stay, since the header is read back by its key.
        db.exec("DELETE FROM pt");
        db.exec("DELETE FROM dt");
        notices.clear();
        const auto header = makeReceipt(c.policy, {}, c.expected, c.scanned);
        load(engine, header);
        ASSERT_TRUE(engine.shouldFinalize());
        // The log is not emptied between cases, so its growth is compared: completing must add
        // exactly one header entry.
        const qint64 logsBefore = count("SELECT count(*) FROM receipt_tran_master_log");
        Error error;
        ASSERT_TRUE(finalize(&error)) << error.messageTranslationKey().toStdString() << " "
                                      << error.detail().toStdString();
        EXPECT_EQ(storedLines(db, "GRN"), c.receipt) << c.policy.toStdString();
        EXPECT_EQ(storedLines(db, "GDF"), c.difference) << c.policy.toStdString();
        // The header is read again from the database, which proves that the closing was stored and
        // not just set on the object in memory.
        const auto stored = ReceiptTranMaster::loadWithKey({*header->map(), header->pda()});
        EXPECT_EQ(stored->is_closed(), 1);
        EXPECT_TRUE(stored->finishdate().isValid());
        // A document that would have no lines is not created, and its link in the header stays
        // empty. The third case has no difference document and the fourth no receipt document.
        EXPECT_EQ(stored->map_receipt().has_value(), !c.receipt.isEmpty());
        EXPECT_EQ(stored->map_difference().has_value(), !c.difference.isEmpty());
        if (!c.receipt.isEmpty()) {
            EXPECT_EQ(stored->map_receipt(), engine.receiptTran()->dt()->map());
        }
        EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master_log") - logsBefore, 1);
        EXPECT_EQ(notices, QStringList({"finalized"}));
        // A closed receipt is not completed again, and says no without an error.
        EXPECT_FALSE(finalize(&error));
        EXPECT_FALSE(error);
        // Closing also blocks scanning, so the stored documents cannot fall behind the lines of
        // the receipt.
        EXPECT_FALSE(engine.addItemModels({item("A")}));
    }
}

TEST_F(Completion, DocumentsTakeTheLastSourceDocumentsValues)
{
    const auto header = makeReceipt("DOCS", {"B1"}, {{"B1", "A", 10, 502}}, {{"B1", "A", 8}});
    addSourceDocument(*header, 2, 502, "T-2", 8, "2026-12-02 00:00:00.000");
    addSourceDocument(*header, 1, 501, "T-1", 7, "2026-12-01 00:00:00.000");
    load(engine, header);
    ASSERT_EQ(engine.lastReceiptTranDoc()->line(), 2);
    Error error;
    ASSERT_TRUE(finalize(&error)) << error.messageTranslationKey().toStdString() << " " << error.detail().toStdString();
    const auto receipt = engine.receiptTran()->dt();
    const auto difference = engine.differenceTran()->dt();
    EXPECT_EQ(receipt->customer(), "SUPP1");
    EXPECT_EQ(receipt->tradecode(), "T-2");
    // The fixture leaves the sequences at 20 and 50, which makes the next numbers 21 and 51. The
    // numbers 7 and 8 of the source documents are not carried over.
    EXPECT_EQ(receipt->seq_nr(), 21); // numbered by its own sequence
    EXPECT_EQ(difference->customer(), "SUPP1");
    EXPECT_EQ(difference->tradecode(), "T-2");
    EXPECT_EQ(difference->seq_nr(), 51); // its own sequence
    EXPECT_EQ(difference->insdate(), receipt->insdate());
    EXPECT_EQ(count("SELECT count(*) FROM dt WHERE status = 1 AND customer = 'SUPP1'"), 2);
}

TEST_F(Completion, UnlockDeletesTheDocumentsAndReopens)
{
    const auto header = makeReceipt("FREE", {}, {{"", "A", 10}}, {{"", "A", 8}});
    load(engine, header);
    Error error;
    EXPECT_FALSE(engine.unlockReceiptTranWithError(&error)); // an open receipt
    EXPECT_FALSE(error);
    ASSERT_TRUE(finalize());
    ASSERT_EQ(count("SELECT count(*) FROM dt"), 2);

    // A new engine finds the documents through the header's links.
    ReceiptTranDetailMethods reopened;
    load(reopened, header);
    ASSERT_TRUE(reopened.receiptTran());
    ASSERT_TRUE(reopened.differenceTran());
    ASSERT_TRUE(reopened.unlockReceiptTranWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM dt"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM pt"), 0);
    // Unlocking has to reset the flag, both links and the finish date together; a link left behind
    // would point to a deleted document.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master WHERE is_closed = 0 AND map_receipt IS NULL "
                    "AND map_difference IS NULL AND finishdate IS NULL"),
              1);
    EXPECT_FALSE(reopened.receiptTran());
    EXPECT_FALSE(reopened.differenceTran());
    // The unlock came from the second engine, yet the listener hears it because both engines post
    // to the default centre.
    EXPECT_EQ(notices, QStringList({"finalized", "unlocked"}));

    // Worked on and completed again: new documents.
    ASSERT_TRUE(reopened.addItemModels({item("A")}));
    ASSERT_TRUE(reopened.finalizeReceiptTranWithError(&error)) << error.detail().toStdString();
    // A scan on a free receipt raises both sides by one, so A goes from 10/8 to 11/9. The receipt
    // document becomes A11 and the difference stays 9 - 11 = -2.
    EXPECT_EQ(storedLines(db, "GRN"), QStringList({"A11"}));
    EXPECT_EQ(storedLines(db, "GDF"), QStringList({"A-2"}));
}

TEST_F(Completion, FailuresLeaveEverythingAsItWasAndCanBeRetried)
{
    const auto header = makeReceipt("FREE", {}, {{"", "A", 10}}, {{"", "A", 8}});
    load(engine, header);

    // The difference document cannot be written: nothing is, and the header stays open.
    db.exec("CREATE TRIGGER no_gdf BEFORE INSERT ON dt WHEN new.doccode = 'GDF' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The dump includes the document sequences, so a number used up by the failed attempt would
    // show as a change.
    const QString open = dump();
    Error error;
    EXPECT_FALSE(finalize(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(dump(), open);
    // The objects in memory must match the rolled-back database, or the retry below would start
    // from a header that believes it is closed.
    EXPECT_FALSE(header->isClosed());
    EXPECT_FALSE(header->map_receipt().has_value());
    EXPECT_FALSE(engine.receiptTran()->isFinalized());
    EXPECT_TRUE(engine.shouldFinalize());
    EXPECT_TRUE(notices.isEmpty());
    db.exec("DROP TRIGGER no_gdf");
    ASSERT_TRUE(finalize(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM dt WHERE status = 1"), 2);

    // The documents cannot be deleted: the header is not reopened either.
    db.exec("CREATE TRIGGER no_delete BEFORE DELETE ON dt BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString closed = dump();
    EXPECT_FALSE(engine.unlockReceiptTranWithError(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(dump(), closed);
    EXPECT_TRUE(header->isClosed());
    EXPECT_TRUE(header->map_receipt().has_value());
    db.exec("DROP TRIGGER no_delete");
    ASSERT_TRUE(engine.unlockReceiptTranWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM dt"), 0);
}

TEST_F(Completion, DeletingAReceiptTakesEverythingOrNothing)
{
    // A free receipt that still holds boxes and a source document of an unknown code: no orphans.
    const auto header = makeReceipt("FREE", {"B1"}, {{"", "A", 1}, {"", "B", 1}}, {{"", "A", 1}});
    db.exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, synchronized) "
            "VALUES (?, 'PDA1', 1, 'GONE', 503, 'BO', '2026-12-03', 0)",
            {*header->map()});
    // A second receipt stands by to show that the deletion is limited to the key of the first.
    const auto other = makeReceipt("FREE", {}, {{"", "C", 1}}, {});
    // The trigger fires because the first receipt has a scanned line. Whatever was deleted before
    // that point has to come back.
    db.exec("CREATE TRIGGER third BEFORE DELETE ON receipt_tran_detail2 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString before = dump();
    Error error;
    EXPECT_FALSE(ReceiptTranDetailMethods::deleteAllForReceiptTranMaster(header, &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(dump(), before);

    db.exec("DROP TRIGGER third");
    ASSERT_TRUE(ReceiptTranDetailMethods::deleteAllForReceiptTranMaster(header, &error)) << error.detail().toStdString();
    for (const char* table : {"receipt_tran_master", "receipt_tran_detail", "receipt_tran_detail2", "receipt_tran_box",
                              "receipt_tran_doc"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE map = ?").arg(table), {*header->map()}), 0)
            << table;
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail WHERE map = ?", {*other->map()}), 1);
    // A null receipt is answered with false and is not dereferenced.
    EXPECT_FALSE(ReceiptTranDetailMethods::deleteAllForReceiptTranMaster(nullptr, &error));
}
