/*
 * Seeds the test database with one store, its register, user, catalogue and four receipt policies,
 * then builds receipts on top of them and opens the receipt screen. SetUp has to run first,
 * because makeReceipt names policies and items inserted there. makeReceipt writes the header
 * through its model and the boxes and lines by plain SQL; openScreen then loads all of it into the
 * engine member and shows a screen working on that engine. rows turns what the engine holds into
 * short strings that tests can compare.
 */
#include "ReceiptScreenFixture.h"

#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "retail/shared/PosTranMaster.h"

#include <QSignalSpy>
#include <QTest>

void ReceiptScreenTest::SetUp()
{
    RetailScreenTest::SetUp();
    db->exec("INSERT INTO store (code, descr, def_customer, document_relative_scenario, receipt_policy_scenario) "
             "VALUES ('S1', 'Store', '00001', '', 'SC')");
    db->exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer')");
    db->exec("INSERT INTO iuser (code, descr) VALUES ('U1', 'Maria Pappa')");
    db->exec("INSERT INTO vat_category (code, descr, vat_perc) VALUES (1, '24%', 24)");
    db->exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES "
             "('A', 'Olive oil', '1001', 1, 10), ('B', 'Bread', '1002', 1, 2.5), ('C', 'Cheese', '1003', 1, 7), "
             "('D', 'Dates', '1004', 1, 4), ('E', 'Eggs', '1005', 1, 3)");
    db->exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, handwritten) VALUES "
             "('DAP', 'Delivery note', 1, 0, 0, 0, 1, 0), ('DPA', 'Goods receipt note', 1, 0, 0, 0, 1, 0), "
             "('DDP', 'Difference note', 1, 0, 0, 0, 1, 0)");
    db->exec("INSERT INTO pos_per_store (store, cash_register, descr, seq, is_main) VALUES ('S1', 'CR1', 'Register', 'A', 1)");
    db->exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'DPA', 20), "
             "('S1', 'CR1', 'DDP', 50)");
    db->exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, status, has_sign) "
             "VALUES (1000, 'PDA1', 'S1', 'CR1', 'U1', '2026-12-14 08:00:00.000', 0, '2026-12-14 08:00:00.000', 1, 0)");
    db->exec("INSERT INTO receipt_policy_scenario (code, descr, policies) VALUES ('SC', 'Main', 'DOCS,FREE,MERGE,BARE')");
    db->exec("INSERT INTO receipt_policy (code, descr, type, documents, doc_receipt, doc_difference, merge_qty, "
             "reopen_passkey, allows_email) VALUES "
             "('DOCS', 'From documents', 1, 'DAP', 'DPA', 'DDP', 0, '4321', 1), "
             "('FREE', 'Free', 2, NULL, 'DPA', 'DDP', 0, '4321', 0), "
             "('MERGE', 'Merged', 2, NULL, 'DPA', NULL, 2, NULL, NULL), "
             "('BARE', 'Bare', 2, NULL, NULL, NULL, 0, '', NULL)");
    // Policies are cached for the whole class, so a dictionary filled by an earlier test would
    // hide the rows just inserted.
    ReceiptPolicy::uncacheClassModelDictionary();
    // Looks up the master inserted above by the same map and PDA, so it has to come after that
    // insert.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
}

void ReceiptScreenTest::TearDown()
{
    // The screen holds a plain pointer to the engine, so the engine is released after the base
    // teardown has run. The till master and the policy cache are static and would otherwise reach
    // the next test.
    RetailScreenTest::TearDown();
    engine.reset();
    GlobalsRetail::applyPosTranMaster(nullptr);
    ReceiptPolicy::uncacheClassModelDictionary();
}

// Expected lines go to receipt_tran_detail and scanned ones to receipt_tran_detail2, each table
// numbering its lines from 1. A null box is bound as NULL, while "" is not a null QString and is
// stored as an empty text.
std::shared_ptr<ReceiptTranMaster> ReceiptScreenTest::makeReceipt(const QString& policy, const QStringList& boxes,
                                                                  const std::vector<Line>& expected,
                                                                  const std::vector<Line>& scanned)
{
    auto header = ReceiptTranMaster::initWithDefaultValues();
    header->setReceipt_policy(policy);
    header->setIuser(QStringLiteral("U1"));
    Error error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(header->save(&error)) << error.detail().toStdString();
    const QVariantList key = {*header->map(), header->pda()};
    for (const QString& b : boxes)
        db->exec("INSERT INTO receipt_tran_box (map, pda, box_number) VALUES (?, ?, ?)", key + QVariantList{b});
    qint64 line = 0;
    for (const Line& l : expected)
        db->exec("INSERT INTO receipt_tran_detail (map, pda, line, box_number, item, qty) VALUES (?, ?, ?, ?, ?, ?)",
                 key + QVariantList{++line, l.box.isNull() ? QVariant() : QVariant(l.box), l.item, l.qty});
    line = 0;
    for (const Line& l : scanned)
        db->exec("INSERT INTO receipt_tran_detail2 (map, pda, line, box_number, item, qty) VALUES (?, ?, ?, ?, ?, ?)",
                 key + QVariantList{++line, l.box.isNull() ? QVariant() : QVariant(l.box), l.item, l.qty});
    return header;
}

// Per box this gives expected/scanned/difference: B1 has A 10/8/-2, B 5/0/-5 and E 0/1/1; B2 has A
// 4/5/1; C without a box is 2/2/0; D in X9 is 3/0/-3.
std::shared_ptr<ReceiptTranMaster> ReceiptScreenTest::e1Receipt()
{
    return makeReceipt("DOCS", {"B1", "B2"},
                       {{"B1", "A", 10}, {"B1", "B", 5}, {"B2", "A", 4}, {"", "C", 2}, {"X9", "D", 3}},
                       {{"B1", "A", 8}, {"B2", "A", 5}, {"", "C", 2}, {"B1", "E", 1}});
}

ReceiptTranDetailViewController* ReceiptScreenTest::openScreen(const std::shared_ptr<ReceiptTranMaster>& header)
{
    // Destroys the engine of an earlier screen, so a test closes that screen before opening
    // another.
    engine = std::make_unique<ReceiptTranDetailMethods>();
    QSignalSpy finished(engine.get(), &ReceiptTranDetailMethods::loadingFinished);
    engine->loadWithReceiptTranMaster(header);
    // wait counts only signals that arrive after it starts, so the loading has to finish from the
    // event loop.
    EXPECT_TRUE(finished.wait(10000));
    auto* screen = newViewController<ReceiptTranDetailViewController>();
    screen->loadWithReceiptTranDetailMethods(engine.get());
    TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::AlmostFull, window.get());
    QTest::qWait(0);
    return screen;
}

QStringList ReceiptScreenTest::rows(const ReceiptTranDetailObjects& objects)
{
    QStringList out;
    for (const auto& o : objects)
        out << QStringLiteral("%1 %2/%3/%4").arg(o->item()).arg(o->docQty()).arg(o->scanQty()).arg(o->diffQty());
    return out;
}
